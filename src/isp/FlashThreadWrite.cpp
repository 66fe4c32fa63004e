// Writing: the timing block, code in binary flash frames, EEPROM byte by byte.
#include "isp/CFlashState.h"
#include "isp/CIspReply.h"
#include "isp/FlashThread.h"
#include "isp/IspCommand.h"
#include "isp/IspDeviceProfile.h"
#include "seam/IUserInterface.h"

#include <algorithm>

namespace {

constexpr int kCommandTimeoutMs = 1000;
constexpr int kEepromTimeoutMs = 5000;
constexpr int kSuccessPauseMs = 1000;
constexpr int kLastAddress = 0xFFFF;

QString WriteStatus(int address)
{
    return QString::asprintf("WRITE FLASH : Address[0x%4.4X]", address);
}

}  // namespace

bool FlashThread::Write(const CFlashJob& job)
{
    if (job.eepromMode) {
        return WriteEeprom(job);
    }
    // The timing result is kept rather than acted on at once, so the code is written even after a
    // failed timing block. WriteCode stands first in the `&&` for the same reason: with the
    // operands swapped, a failed timing block would skip it.
    const bool timing = WriteTimingBlock(job);
    return WriteCode(job) && timing;
}

bool FlashThread::WriteTimingBlock(const CFlashJob& job)
{
    RefreshOn();
    // An empty timing block sends nothing and counts as success. The first byte that fails ends
    // the loop, and the bytes after it are not sent.
    for (const CIspTimingByte& t : job.profile->timingBlock) {
        const CIspExchange answer =
            Converse(IspCommand::WriteInfoBlock(job.profile->programTime, t.address, t.value),
                     kCommandTimeoutMs);
        QString failure;
        if (!answer.HasReply()) {
            failure = QStringLiteral("cannot receive data![write if]");
        } else if (const std::uint8_t code = CIspReply(answer.text).Code(); code == 0xFC) {
            failure = QString::asprintf("program time addr[0x%x] fail", t.address);
        } else if (code == 0xFD) {
            failure = QString::asprintf("address addr[0x%x] fail", t.address);
        }
        if (!failure.isEmpty()) {
            Message(failure);
            StopRefresh();
            return false;
        }
    }
    StopRefresh();
    return true;
}

// Shared by WriteCode and WriteEeprom. It shows its own message on failure and counts the byte in
// bytesDone only on 0x86, so a caller has just the progress to advance, or Finish to call.
bool FlashThread::ProgramEepromByte(int address, std::uint8_t value)
{
    m_state.SetStatusText(WriteStatus(address));
    const CIspExchange answer =
        ConverseQuietly(IspCommand::ProgramEeprom(static_cast<std::uint16_t>(address), {&value, 1}),
                        kEepromTimeoutMs);
    if (!answer.HasReply()) {
        Message(QStringLiteral("cannot receive data!"));
        return false;
    }
    switch (const std::uint8_t code = CIspReply(answer.text).Code()) {
    case 0x86:
        ++m_state.bytesDone;
        return true;
    case 0xFD:
        Message(QStringLiteral("program fail,response[0xfd] address fail."));
        return false;
    case 0xFE:
        m_state.NoteFailure(EFlashFailure::Locked);
        Message(QStringLiteral("program fail,response[0xfe] Locking."));
        return false;
    default:
        Message(QString::asprintf("program fail,response[0x%x].", code));
        return false;
    }
}

// One binary flash frame of the image from `address`; true when the writer confirmed it.
bool FlashThread::SendFrame(const CFlashJob& job, int address, int count)
{
    m_state.SetStatusText(WriteStatus(address));
    // The span does not check bounds: the caller must keep address + count within the image, which
    // WriteCode does by cutting each frame at its end address.
    const std::span<const std::uint8_t> bytes(job.image->data() + address,
                                              static_cast<std::size_t>(count));
    const CIspExchange answer = ConverseQuietly(
        IspCommand::FlashFrame(static_cast<std::uint16_t>(address), bytes), kCommandTimeoutMs);
    if (!answer.HasReply()) {
        Message(QStringLiteral("cannot receive data!"));
        return false;
    }
    const std::uint8_t code = CIspReply(answer.text).Code();
    if (code == 0x83) {
        m_state.bytesDone += count;
        return true;
    }
    if (code == 0xFE) {
        m_state.NoteFailure(EFlashFailure::Locked);
    }
    Message(code == 0xFE ? QStringLiteral("program fail,response[0xfe] Locking.")
                         : QString::asprintf("program fail,response[0x%x].", code));
    return false;
}

bool FlashThread::WriteCode(const CFlashJob& job)
{
    m_state.stopRequest = false;
    RefreshOn();
    const CIspDeviceProfile& profile = *job.profile;
    // The end address is inclusive and capped so that each address still fits the 16 bits it is
    // cast to for the command.
    const int end = std::min(job.endAddress, kLastAddress);
    long long sent = 0;
    int n = 0;
    // The step is the n chosen in the body, which also holds for the `continue` paths, so each
    // path must leave n at 1 or more.
    for (int a = 0; a <= end; a += n) {
        if (StopRequested()) {
            Finish();
            return false;
        }
        // The last frame is shortened to what remains: with 128-byte frames and end 0x104, the
        // frame at 0x100 gets min(128, 5) = 5 bytes.
        n = std::min(profile.flashFrame, end - a + 1);
        if (profile.eepromBytesInCodeWrite && a >= profile.codeSize) {
            // Set before the `continue`, because the loop would otherwise step on by a whole frame
            // and miss the EEPROM bytes in between.
            n = 1;
            if (!ProgramEepromByte(a, (*job.image)[static_cast<std::size_t>(a)])) {
                Finish();
                return false;
            }
            SetProgress(++sent, end);
            continue;
        }
        if (profile.eepromBytesInCodeWrite && a + n > profile.codeSize) {
            // With codeSize 16384 and 100-byte frames, the frame at 16300 would reach 16400, so n
            // becomes 84 and the next pass starts exactly at the first EEPROM address.
            n = profile.codeSize - a;  // no frame crosses into the EEPROM
        }
        const auto first = job.image->begin() + a;
        // This relies on the chip having been erased before: on a chip still holding data, the old
        // bytes would stay. Skipped frames are added neither to sent nor to bytesDone.
        if (std::all_of(first, first + n, [](std::uint8_t b) { return b == 0xFF; })) {
            continue;  // an erased chip holds these already
        }
        if (!SendFrame(job, a, n)) {
            Finish();
            return false;
        }
        sent += n;
        SetProgress(sent, end);
    }
    m_state.SetStatusText(QStringLiteral("Write code success !"));
    Pause(kSuccessPauseMs);
    Finish();
    return true;
}

bool FlashThread::WriteEeprom(const CFlashJob& job)
{
    // Cleared before the loop, so that a stop asked of an earlier operation does not end this one
    // at its first byte.
    m_state.stopRequest = false;
    RefreshOn();
    const int start = job.profile->codeSize;
    const int end = std::min(job.endAddress, kLastAddress);
    for (int a = start; a <= end; ++a) {
        if (StopRequested()) {
            Finish();
            return false;
        }
        if (!ProgramEepromByte(a, (*job.image)[static_cast<std::size_t>(a)])) {
            Finish();
            return false;
        }
        // Progress is relative to the EEPROM start: for 0x4000 to 0x4003 it runs 0, 1, 2, 3 of 3.
        SetProgress(a - start, end - start);
    }
    m_state.SetStatusText(QStringLiteral("Write eeprom success !"));
    Pause(kSuccessPauseMs);
    Finish();
    return true;
}
