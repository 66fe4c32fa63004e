// The information block (the setting dialog's page) and the mask read.
#include "host/AtomicFile.h"
#include "isp/CFlashState.h"
#include "isp/CIspReply.h"
#include "isp/FlashThread.h"
#include "isp/IspCommand.h"
#include "isp/IspDeviceProfile.h"
#include "isp/TextDumpFormat.h"

#include <array>
#include <optional>

namespace {

constexpr int kInfoBytes = 16;
constexpr int kRowBytes = 8;
constexpr int kCommandTimeoutMs = 1000;
constexpr int kSuccessPauseMs = 1000;

// Returns -1 for a character that is no hexadecimal digit, the value ParseRow also uses for a
// missing one.
int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9') {
        return c.unicode() - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c.unicode() - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c.unicode() - u'A' + 10;
    }
    return -1;
}

// Byte i of a row is the two hexadecimal digits at 3i and 3i + 1. A row that does not hold all
// eight is refused whole: a value read as 0 where the text ran short would clear the lock byte.
std::optional<std::array<std::uint8_t, kRowBytes>> ParseRow(const QString& row)
{
    // The last byte sits at 21 and 22, so a row needs at least 23 characters. What stands between
    // the pairs or after the last one is not examined.
    std::array<std::uint8_t, kRowBytes> bytes{};
    for (int i = 0; i < kRowBytes; ++i) {
        const int high = 3 * i < row.size() ? HexDigit(row[3 * i]) : -1;
        const int low = 3 * i + 1 < row.size() ? HexDigit(row[3 * i + 1]) : -1;
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

// Two digits and a space per byte, so the text has the 3i layout that ParseRow reads back.
QString RowText(const std::array<std::uint8_t, kInfoBytes>& bytes, int first)
{
    QString text;
    for (int i = first; i < first + kRowBytes; ++i) {
        text += QString::asprintf("%2.2X ", bytes[static_cast<std::size_t>(i)]);
    }
    return text;
}

}  // namespace

bool FlashThread::ReadInfoBlock(const CFlashJob& job)
{
    RefreshOn();
    // Values gather here first: the rows in the state change only after all sixteen reads
    // succeeded, so a failure halfway leaves the earlier texts.
    std::array<std::uint8_t, kInfoBytes> bytes{};
    for (int i = 0; i < kInfoBytes; ++i) {
        const auto address = static_cast<std::uint16_t>(job.profile->infoBase + i);
        const CIspExchange answer = Converse(IspCommand::ReadInfoBlock(address), kCommandTimeoutMs);
        if (!answer.HasReply()) {
            Message(QStringLiteral("cannot receive data!"));
            StopRefresh();
            return false;
        }
        const CIspReply reply(answer.text);
        // Both tests are needed: the code shows that the read was accepted, HasValues that its one
        // byte arrived whole, since Value alone would read a cut reply as 0.
        if (reply.Code() != 0x89 || !reply.HasValues(1)) {
            Message(QString::asprintf("fail response[0x%x]", reply.Code()));
            StopRefresh();
            return false;
        }
        bytes[static_cast<std::size_t>(i)] = reply.Value(0);
    }
    m_state.SetInfoRows(RowText(bytes, 0), RowText(bytes, kRowBytes));
    Pause(kSuccessPauseMs);
    StopRefresh();
    return true;
}

bool FlashThread::WriteInfoBlock(const CFlashJob& job, const QString& row0000,
                                 const QString& row0008)
{
    // Both rows are parsed before the first command, so a malformed one leaves the block
    // unwritten. With both malformed, the message names row 0000.
    const auto first = ParseRow(row0000);
    const auto second = ParseRow(row0008);
    if (!first || !second) {
        Message(QStringLiteral("information block row %1 must hold eight hexadecimal values")
                    .arg(first ? QStringLiteral("0008") : QStringLiteral("0000")));
        return false;
    }
    // One command per byte, ending at the first reported failure; bytes written before it stay
    // written.
    for (int i = 0; i < kInfoBytes; ++i) {
        const int address = job.profile->infoBase + i;
        const std::uint8_t value = i < kRowBytes ? (*first)[static_cast<std::size_t>(i)]
                                                 : (*second)[static_cast<std::size_t>(i - 8)];
        const CIspExchange answer =
            Converse(IspCommand::WriteInfoBlock(job.profile->programTime,
                                                static_cast<std::uint16_t>(address), value),
                     kCommandTimeoutMs);
        if (!answer.HasReply()) {
            Message(QStringLiteral("cannot receive data![write if]"));
            return false;
        }
        const std::uint8_t code = CIspReply(answer.text).Code();
        // Only 0xFC and 0xFD end the loop here; any other code goes on to the next byte.
        if (code == 0xFC) {
            Message(QString::asprintf("program time addr[0x%x] fail", address));
            return false;
        }
        if (code == 0xFD) {
            Message(QString::asprintf("address addr[0x%x] fail", address));
            return false;
        }
    }
    return true;
}

bool FlashThread::ReadMask(const CFlashJob& job, const QString& path,
                           std::vector<std::uint8_t>& mask)
{
    RefreshOn();
    m_state.stopRequest = false;
    const int start = job.profile->maskStart;
    const int length = job.profile->maskLength;
    mask.assign(static_cast<std::size_t>(length), 0xFF);
    for (int a = start; a < start + length; ++a) {
        if (StopRequested()) {
            ++m_state.imageGeneration;
            Finish();
            return false;
        }
        const CIspExchange answer =
            Converse(IspCommand::ReadMask(static_cast<std::uint16_t>(a)), kCommandTimeoutMs);
        if (!answer.HasReply()) {
            Message(QStringLiteral("cannot receive data![read]"));
            Finish();
            return false;
        }
        mask[static_cast<std::size_t>(a - start)] = CIspReply(answer.text).Code();
        ++m_state.bytesDone;
        SetProgress(a - start, length);
    }
    const bool saved = Host::WriteFileAtomically(path, FormatTextDump(mask));
    if (!saved) {
        Message(QStringLiteral("File Open Error"));
    }
    ++m_state.imageGeneration;
    Finish();
    return saved;
}
