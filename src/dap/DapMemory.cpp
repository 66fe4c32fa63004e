// Memory and code: reads and writes of the three memory spaces, and the disassembly.
#include "dap/CDapAdapter.h"

#include "dap/DapMessages.h"
#include "debuginfo/CDebugInfo.h"
#include "debuginfo/Disassembler.h"
#include "ide/CBrisoltApp.h"
#include "link/CCommandSequencer.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr int kChunk = 32;      // bytes of one read frame
constexpr int kMaxRead = 512;   // bytes of one refresh
constexpr int kMaxWrite = 256;  // bytes of one writeMemory

// The memory references: one per space, "code", "idata", "xdata", optionally with an address
// ("xdata:0x0100"); a bare address means code.
struct Reference {
    char space = 'C';
    int address = 0;
    bool valid = false;
};

// The text before the first colon picks the space and the rest is the address; a space name alone,
// as in "idata", gives address 0. Text that starts with no known space name goes to ParseAddress
// whole. A result of -1 turns into valid = false, so test valid before using address. The upper
// end is not checked here, because the callers still add an offset.
Reference ParseReference(const QString& text)
{
    const QString name = text.section(u':', 0, 0).trimmed().toLower();
    const QString rest = text.section(u':', 1);
    Reference reference;
    if (name == u"code" || name == u"idata" || name == u"xdata") {
        reference.space = name == u"code" ? 'C' : name == u"idata" ? 'I' : 'X';
        reference.address = rest.isEmpty() ? 0 : DapMessages::ParseAddress(rest);
    } else {
        reference.address = DapMessages::ParseAddress(text);
    }
    reference.valid = reference.address >= 0;
    return reference;
}

// The result is one past the last address of the space, so it serves both as the range check and
// for clipping a count.
int SpaceSize(char space)
{
    return space == 'I' ? 0x100 : 0x10000;
}

}  // namespace

void CDapAdapter::ReadTarget(char space, int address, int count,
                             std::function<void(QByteArray)> then)
{
    // A read is a start, continues and a finish whose joined replies come back as one block.
    count = std::clamp(count, 1, kMaxRead);
    // A sequence needs at least its start and its finish, so even a short read takes two frames.
    // Rounding up twice keeps chunk within kChunk: 100 bytes give 4 reads of 25, and 65 bytes give
    // 3 reads of 22, 22 and 21.
    const int reads = std::max(2, (count + kChunk - 1) / kChunk);
    const int chunk = (count + reads - 1) / reads;
    CCommandSequencer& sequencer = m_app.Sequencer();
    for (int i = 0; i < reads; ++i) {
        const char* step = i == 0 ? "start" : i == reads - 1 ? "finish" : "continue";
        const int from = address + i * chunk;
        // For a count of 1 the second frame has nothing left to fetch, but its length must not be
        // 0: it reads one byte more, which the callback drops by taking only count bytes.
        const int length = std::max(1, std::min(chunk, address + count - from));
        // Space, address and length are sent in hex. 40 bytes of xdata from 0x0100 become a start
        // with mX,0100,0014 and a finish with mX,0114,0014.
        sequencer.QueueCommand(QString::asprintf("protocol %s m%c,%4.4X,%4.4X\r\n", step, space,
                                                 static_cast<unsigned>(from),
                                                 static_cast<unsigned>(length)));
    }
    // The bytes arrive in the memory window's buffer, which the next read fills again. The
    // QByteArray constructor copies them, so the block handed to then stays valid after that.
    AfterRefresh([this, count, then] {
        const auto& bytes = m_app.Views().Memory().Bytes();
        then(QByteArray(reinterpret_cast<const char*>(bytes.data()), count));
    });
}

void CDapAdapter::ReadMemory(const QJsonObject& request)
{
    const QJsonObject arguments = request.value("arguments").toObject();
    Reference reference = ParseReference(arguments.value("memoryReference").toString());
    if (!reference.valid) {
        Fail(request, QStringLiteral("memory references are code, idata or xdata, with an "
                                     "optional :address"));
        return;
    }
    const int address = reference.address + arguments.value("offset").toInt(0);
    const int size = SpaceSize(reference.space);
    int count = arguments.value("count").toInt(0);
    // A start outside the space is answered as a success with no data and the whole count
    // unreadable, not as a failure. A negative address is reported as 0.
    if (address < 0 || address >= size) {
        Reply(request, {{"address", DapMessages::Address(std::max(address, 0))},
                        {"unreadableBytes", arguments.value("count").toInt(0)}});
        return;
    }
    // A read across the end of the space is cut, and the reply counts the rest as unreadable: 32
    // bytes from idata 0xF0 give 16 bytes and 16 unreadable ones.
    count = std::min(count, size - address);
    // For idata and xdata this runs after ReadMemory has returned, so it holds copies of the
    // request, the address and the clipped count.
    const auto reply = [this, request, address, count](const QByteArray& bytes) {
        Reply(request, {{"address", DapMessages::Address(address)},
                        {"data", QString::fromLatin1(bytes.toBase64())},
                        {"unreadableBytes",
                         request.value("arguments").toObject().value("count").toInt(0) - count}});
    };
    // ReadTarget raises a count below 1 to 1, so an empty read has to be answered before it gets
    // there.
    if (count <= 0) {
        reply({});
        return;
    }
    // Code bytes come from the line table and not from the target, so the reply goes out at once.
    // An address for which the table has no byte reads as 0xFF and is not counted as unreadable.
    if (reference.space == 'C') {
        QByteArray bytes;
        const CLineTable& lines = m_app.DebugInfo().Lines();
        for (int i = 0; i < count; ++i) {
            const int byte = lines.CodeByte(address + i);
            bytes.append(static_cast<char>(byte < 0 ? 0xFF : byte));
        }
        reply(bytes);
        return;
    }
    ReadTargetAll(reference.space, address, count, QByteArray(), reply);
}

// A read of any length as reads of the memory window's size, one after the other.
void CDapAdapter::ReadTargetAll(char space, int address, int count, QByteArray done,
                                std::function<void(QByteArray)> then)
{
    // done holds what has been read so far, and its size is also the offset of the next part. 1200
    // bytes are read as 512, 512 and 176.
    const int part = std::min(count - static_cast<int>(done.size()), kMaxRead);
    ReadTarget(space, address + static_cast<int>(done.size()), part,
               [this, space, address, count, done, then](const QByteArray& bytes) mutable {
                   done += bytes;
                   // The next part is asked for only here, after the last one was added to done:
                   // all parts pass through the same memory window buffer, so queueing them
                   // together would lose the earlier ones.
                   if (done.size() < count) {
                       ReadTargetAll(space, address, count, done, then);
                   } else {
                       then(done);
                   }
               });
}

void CDapAdapter::WriteMemory(const QJsonObject& request)
{
    const QJsonObject arguments = request.value("arguments").toObject();
    Reference reference = ParseReference(arguments.value("memoryReference").toString());
    const QByteArray data = QByteArray::fromBase64(arguments.value("data").toString().toLatin1());
    // This value means nothing while reference.valid is false; the check below comes before its
    // first use.
    const int address = reference.address + arguments.value("offset").toInt(0);
    if (!reference.valid || reference.space == 'C') {
        Fail(request, QStringLiteral("only idata and xdata can be written; code memory is "
                                     "written by a download"));
        return;
    }
    // Unlike a read, a write that crosses the end of the space is refused whole, so no part of it
    // reaches the target. fromBase64 skips characters it does not know, so text that is not base64
    // can end up here as empty data.
    if (data.isEmpty() || data.size() > kMaxWrite || address < 0 ||
        address + data.size() > SpaceSize(reference.space)) {
        Fail(request, QStringLiteral("write 1 to 256 bytes inside the space"));
        return;
    }
    // The single-byte writes go to the space the memory window has selected.
    m_app.Views().Memory().SelectSpace(reference.space == 'I' ? IMemoryWindow::Internal
                                                              : IMemoryWindow::External);
    // Address and value are sent in decimal, one command per byte. The cast to uint8_t keeps bytes
    // from 0x80 up from being written as negative numbers.
    for (qsizetype i = 0; i < data.size(); ++i) {
        m_app.Sequencer().QueueCommand(QStringLiteral("MemoryWrite,%1,%2")
                                           .arg(address + i)
                                           .arg(static_cast<uint8_t>(data[i])));
    }
    AfterRefresh([this, request, data] {
        Reply(request, {{"bytesWritten", static_cast<int>(data.size())}});
    });
}

void CDapAdapter::Disassemble(const QJsonObject& request)
{
    const QJsonObject arguments = request.value("arguments").toObject();
    const Reference reference = ParseReference(arguments.value("memoryReference").toString());
    const int count = arguments.value("instructionCount").toInt(0);
    if (!reference.valid || reference.space != 'C' || count <= 0 || count > 4096) {
        Fail(request, QStringLiteral("disassemble needs a code address and 1 to 4096 "
                                     "instructions"));
        return;
    }
    const CLineTable& lines = m_app.DebugInfo().Lines();
    int address = reference.address + arguments.value("offset").toInt(0);
    int skip = arguments.value("instructionOffset").toInt(0);
    // Instructions before the address are found through the line table's entries (each is one
    // instruction); code between entries cannot be walked backwards.
    if (skip < 0) {
        // The walk back stops at the first entry, and skip then holds what is still missing. With
        // an instructionOffset of -5 and the address at entry 3, address becomes that of entry 0
        // and skip -2, which the next loop fills with two placeholders. Without an entry for the
        // address, address stays and the whole offset becomes placeholders.
        int index = lines.EntryIndexOf(address);
        while (skip < 0 && index > 0) {
            --index;
            ++skip;
        }
        address = index >= 0 ? lines.EntryAddress(index) : address;
    }
    QJsonArray instructions;
    // Before the first known instruction: placeholders, one byte each.
    for (int i = skip; i < 0 && static_cast<int>(instructions.size()) < count; ++i) {
        instructions.append(QJsonObject{{"address", DapMessages::Address(std::max(0, address + i))},
                                        {"instruction", QStringLiteral("??")},
                                        {"presentationHint", "invalid"}});
    }
    skip = std::max(skip, 0);
    // Placeholders count towards the requested number, so the reply has exactly count
    // instructions. If they fill it alone, wanted is 0 and nothing is decoded.
    const int wanted = count - static_cast<int>(instructions.size());
    static const QRegularExpression kLine(QStringLiteral("\\s*\\(([^():]+):(\\d+)!?\\)$"));
    const QString directory =
        m_app.Workspace().IsOpen() ? m_app.Workspace().Main().m_directory : QString();
    // The first skip instructions are decoded only for their lengths, since that is the only way
    // to find where the wanted ones start. An offset of 3 with a count of 10 decodes 13 and
    // returns the last 10.
    for (int i = 0; i < skip + wanted; ++i) {
        QString text;
        QString offsetText;
        const int length = address <= 0xFFFF ? DisassembleAt(lines, address, text, offsetText) : -1;
        if (i >= skip) {
            QJsonObject instruction{{"address", DapMessages::Address(address)}};
            if (length < 0) {
                instruction.insert("instruction", QStringLiteral("??"));
                instruction.insert("presentationHint", "invalid");
            } else {
                const auto line = kLine.match(text);
                QByteArray bytes;
                for (int b = 0; b < length; ++b) {
                    bytes.append(static_cast<char>(lines.CodeByte(address + b)));
                }
                instruction.insert("instructionBytes", QString::fromLatin1(bytes.toHex(' ')));
                instruction.insert("instruction",
                                   line.hasMatch() ? text.left(line.capturedStart()) : text);
                if (!offsetText.isEmpty() && !offsetText.startsWith(u'+')) {
                    instruction.insert("symbol", offsetText);
                }
                if (line.hasMatch()) {
                    instruction.insert(
                        "location",
                        QJsonObject{
                            {"name", line.captured(1)},
                            {"path",
                             m_program.ToClient(
                                 QFileInfo(directory + line.captured(1)).absoluteFilePath())}});
                    instruction.insert("line", line.captured(2).toInt());
                }
            }
            instructions.append(instruction);
        }
        // Where nothing can be decoded, or past 0xFFFF, the walk goes on byte by byte, so the loop
        // still delivers its full number of entries.
        address += length < 0 ? 1 : length;
    }
    Reply(request, {{"instructions", instructions}});
}
