// The OMF-51 reader over random files and code images: the record walk and its bounds, the
// indexed queries and the line table against the plain scans of the rules, the type queries and
// the style-3 lookup, and member and element watches walking whatever type graph the file holds
// (cycles included) against a target whose memory is the code image.
//
// Input: two bytes (big-endian) giving the length n of a code image, n image bytes, then the
// object file. The code top is the image's last address.
#include "debuginfo/CCdbReader.h"
#include "debuginfo/CKeilReader.h"
#include "debuginfo/CLineTable.h"
#include "debuginfo/CWatchModel.h"
#include "link/CEmulatorProtocol.h"
#include "link/ICommandQueue.h"
#include "link/IFrameSink.h"
#include "seam/CHeadlessUi.h"
#include "settings/CompilerStyle.h"
#include "support/debuginfo/NaiveKeil.h"
#include "workspace/CProjectFile.h"

#include <QRegularExpression>

#include <cstdlib>

namespace {

// The naive builder costs a cube of the line items: compared only on small files.
constexpr size_t kNaiveLineItems = 40;

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

class CQueue : public ICommandQueue {
public:
    void QueueCommand(const QString& text) override { queued << text; }
    void DispatchNext() override {}
    QStringList queued;
};

class CSink : public IFrameSink {
public:
    void SendText(const QByteArray& text) override { frames << text; }
    void WriteRawByte(std::uint8_t) override {}
    QList<QByteArray> frames;
};

// Every item starts at its own position in the file, two bytes or more from the next: a file
// never gives more items than that, whatever it claims.
void CheckItems(const CKeilReader& reader, size_t fileSize)
{
    const KeilItemTable& items = reader.Items();
    Require(items.size() <= fileSize / 2 + 1);
    int previous = 0;
    for (const KeilItem& item : items) {
        Require(item.index >= previous);
        previous = item.index;
        Require(static_cast<size_t>(item.name.size() + item.scopeName.size()) <= fileSize);
        Require(item.offset >= 0 && item.offset <= 0xFFFF);
    }
}

void CheckQueries(const CKeilReader& reader, const CNaiveKeil& naive, int codeTop)
{
    for (int address = -1; address <= codeTop + 2 && address < 0x400; ++address) {
        QString a = "?", b = "?";
        int exactA = -1, exactB = -1;
        Require(reader.KeilLineAt(address, a, exactA) == naive.KeilLineAt(address, b, exactB));
        Require(a == b && exactA == exactB);
        Require(reader.KeilFunctionAt(address, a) == naive.KeilFunctionAt(address, b) && a == b);
    }
    const KeilItemTable& items = reader.Items();
    for (size_t i = 0; i < items.size() && i < 2000; ++i) {
        QString a, b;
        reader.KeilProcedureOf(static_cast<int>(i), a);
        naive.KeilProcedureOf(static_cast<int>(i), b);
        Require(a == b);
        if (items[i].IsSymbol()) {
            Require(reader.KeilSymbolType(items[i].name) == naive.KeilSymbolType(items[i].name));
        }
    }
}

void CheckLineTable(const CKeilReader& reader, const CNaiveKeil& naive, const CLineTable& table)
{
    if (reader.LineItems().size() > kNaiveLineItems) {
        return;
    }
    for (int item : reader.LineItems()) {
        Require(reader.KeilNextLineAddress(item, table) == naive.KeilNextLineAddress(item));
    }
    const std::vector<LineEntry> expected = naive.BuildLineTable();
    Require(expected.size() == static_cast<size_t>(table.EntryCount()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const LineEntry& a = table.Entry(static_cast<int>(i));
        const LineEntry& b = expected[i];
        Require(a.address == b.address && a.line == b.line && a.exact == b.exact &&
                a.filename == b.filename && a.next_address == b.next_address &&
                a.sourceIndex == b.sourceIndex && a.functionName == b.functionName &&
                a.functionOffset == b.functionOffset && a.lang == 1);
    }
}

void CheckTypesAndSymbols(const CKeilReader& reader, const QStringList& names)
{
    for (int type = 0; type < 0x100; ++type) {
        const int tag = reader.KeilTypeTag(type);
        Require(tag == 0 || (type >= 0x20 && tag >= 0x20 && tag <= 0x28));
        for (const QString& name : names) {
            int offset = -1;
            int memberType = -1;
            if (reader.KeilFindMember(type, name, offset, memberType) == 1) {
                Require(tag == 0x25 && offset >= 0 && offset <= 0xFFFF && memberType >= 0 &&
                        memberType <= 0xFF);
            }
        }
    }
    for (const QString& name : names) {
        for (int pc : {0, 0x100, 0x7FFF}) {
            const SymbolInfo s = reader.LookUpSymbol(name, pc);
            Require(s.kind == 0 || s.kind == 0x51 || s.kind == 0x22 || s.kind == 0x25 ||
                    s.kind == 0x28);
            Require(!s.Found() || (s.area >= 1 && s.area <= 5 && s.address >= 0));
        }
    }
}

// The target: internal memory is the code image, repeated.
QString Answer(const QByteArray& frame, const std::vector<uint8_t>& image)
{
    static const QRegularExpression kRead(
        QStringLiteral("^\\+\\$mI,([0-9A-F]{4}),([0-9A-F]{4})#[0-9A-F]{2}$"));
    const auto match = kRead.match(QString::fromLatin1(frame));
    Require(match.hasMatch());
    const int address = match.captured(1).toInt(nullptr, 16);
    const int size = match.captured(2).toInt(nullptr, 16);
    QByteArray payload;
    for (int i = 0; i < size; ++i) {
        const uint8_t byte = image.empty() ? 0 : image[(address + i) % image.size()];
        payload += QByteArray(1, static_cast<char>(byte)).toHex().toUpper();
    }
    return QString::fromLatin1(CEmulatorProtocol::Frame(payload));
}

// Each pass waits for one read or ends; the reads a walk needs are bounded by its tokens.
void CheckWatches(const CKeilReader& reader, const QStringList& names,
                  const std::vector<uint8_t>& image)
{
    CHeadlessUi ui;
    CCdbReader cdb(ui);
    CSymbolLookup lookup(cdb, [] { return 0x100; });
    lookup.SetCompilerStyle(kStyleKeil);
    lookup.SetSource(kStyleKeil, &reader);
    lookup.SetKeilTypes(&reader);
    CProjectRecord record;
    CProjectFile project(record);
    CQueue queue;
    CSink sink;
    CWatchModel model(lookup, project, queue, sink);
    using Kind = IWatchEvaluator::Kind;
    QStringList expressions;
    for (int i = 0; i < names.size() && i < 6; ++i) {
        const QString& base = names[i];
        const QString& member = names[(i + 1) % names.size()];
        expressions << base + "." + member << base + "->" + member
                    << base + "." + member + "." + member << base + "->" + member + "->" + base
                    << base + "[3]";
    }
    for (const QString& expression : expressions) {
        model.AddWatch(expression, 0);
        const Kind kind = expression.contains(u'[') ? Kind::Array : Kind::Pointer;
        IWatchEvaluator::Pass pass = model.StartEvaluation(kind, expression);
        const int bound = static_cast<int>(expression.count(u'.') + expression.count(u'>')) + 2;
        for (int passes = 0; pass == IWatchEvaluator::Pass::Waiting; ++passes) {
            Require(passes < bound && sink.frames.size() == 1);
            const QByteArray frame = sink.frames.takeFirst();
            queue.queued.clear();
            model.ResumeWithReply(kind, Answer(frame, image));
            Require(sink.frames.isEmpty());
            if (queue.queued.isEmpty()) {
                break;
            }
            pass = model.ContinueEvaluation(kind);
        }
        sink.frames.clear();
    }
    model.FinishRefresh();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const size_t length = std::min<size_t>((size_t(data[0]) << 8) | data[1], size - 2);
    std::vector<uint8_t> image(data + 2, data + 2 + length);
    const QByteArrayView file(data + 2 + length, static_cast<qsizetype>(size - 2 - length));
    const int codeTop = static_cast<int>(length) - 1;

    CKeilReader reader;
    reader.KeilParse(file);
    CheckItems(reader, static_cast<size_t>(file.size()));

    CLineTable table;
    table.SetCodeTop(codeTop);
    table.SetImage(image);
    table.Clear();
    reader.BuildLineTable(table);
    table.Finish();

    const CNaiveKeil naive(reader.Items(), image, codeTop);
    CheckQueries(reader, naive, codeTop);
    CheckLineTable(reader, naive, table);

    QStringList names{QStringLiteral("x")};
    for (const KeilItem& item : reader.Items()) {
        if (item.IsSymbol() && !names.contains(item.name) && names.size() < 12) {
            names << item.name;
        }
    }
    CheckTypesAndSymbols(reader, names);
    CheckWatches(reader, names, image);
    return 0;
}
