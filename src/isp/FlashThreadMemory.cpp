// Blank check, verify and read: the same walk over the memory of the mode, sixteen values per
// read command, differing in what they do with the values and how they word a failure.
#include "isp/CFlashState.h"
#include "isp/CIspReply.h"
#include "isp/FlashThread.h"
#include "isp/IspCommand.h"
#include "isp/IspDeviceProfile.h"

#include <chrono>
#include <thread>

namespace {

constexpr int kBlock = 16;
constexpr int kReadTimeoutMs = 1000;
constexpr int kSuccessPauseMs = 1000;

}  // namespace

// EEPROM lies directly behind the code, in the addresses and in the image: with codeSize 16384 and
// eepromSize 256 it runs from 16384 to 16639.
FlashThread::CRange FlashThread::MemoryRange(const CFlashJob& job)
{
    if (job.eepromMode) {
        return {job.profile->codeSize, job.profile->eepromSize};
    }
    return {0, job.profile->codeSize};
}

bool FlashThread::BlankCheck(const CFlashJob& job)
{
    return ScanMemory(job, EReadUse::Blank);
}

bool FlashThread::Verify(const CFlashJob& job)
{
    return ScanMemory(job, EReadUse::Verify);
}

bool FlashThread::Read(const CFlashJob& job)
{
    // The image is overwritten block by block as replies pass, so a failure or a stop leaves the
    // earlier blocks new and the rest as before.
    const bool ok = ScanMemory(job, EReadUse::Read);
    ++m_state.imageGeneration;  // the view shows what was read, also after a failure
    return ok;
}

bool FlashThread::ScanMemory(const CFlashJob& job, EReadUse use)
{
    // Clears a stop meant for an earlier operation; from here on a stop is noticed between blocks,
    // after the running command has ended.
    m_state.stopRequest = false;
    RefreshOn();
    const CRange range = MemoryRange(job);
    // The range length has to be a multiple of 16, because the last command also asks for a full
    // block: a length of 24 would read up to offset 31.
    for (int a = range.start; a < range.start + range.length; a += kBlock) {
        if (StopRequested()) {
            Finish();
            return false;
        }
        if (use != EReadUse::Blank && m_timing.readPauseMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_timing.readPauseMs));
        }
        // Commands carry 16-bit addresses, so the range has to end at or below 0x10000.
        const auto address = static_cast<std::uint16_t>(a);
        const QByteArray command = job.eepromMode ? IspCommand::ReadEeprom(address, kBlock)
                                                  : IspCommand::ReadFlash(address, kBlock);
        const CIspExchange answer = Converse(command, kReadTimeoutMs);
        if (!CheckBlock(job, use, a, answer)) {
            Finish();
            return false;
        }
        // Counts on from the zero set by CFlashWorker::Start; within Auto, blank check and verify
        // add up.
        m_state.bytesDone += kBlock;
        SetProgress(a - range.start, range.length);
    }
    // Read sets no text of its own here and skips the pause.
    if (use == EReadUse::Blank) {
        m_state.SetStatusText(QStringLiteral("Blank test success !"));
        Pause(kSuccessPauseMs);
    } else if (use == EReadUse::Verify) {
        m_state.SetStatusText(QStringLiteral("Verify success !"));
        Pause(kSuccessPauseMs);
    }
    Finish();
    return true;
}

// True when the block passed; otherwise its message has been shown.
bool FlashThread::CheckBlock(const CFlashJob& job, EReadUse use, int address,
                             const CIspExchange& answer)
{
    // Verify has no message of its own for a missing reply: the text is empty, HasValues fails,
    // and ReportReadFailure words it as response[0x0].
    if (use == EReadUse::Blank && !answer.HasReply()) {
        Message(QStringLiteral("cannot receive data!"));
        return false;
    }
    if (use == EReadUse::Read && !answer.HasReply()) {
        Message(QStringLiteral("cannot receive data![read]"));
        return false;
    }
    const CIspReply reply(answer.text);
    const std::uint8_t dataCode = job.eepromMode ? 0x87 : 0x84;
    // Sixteen values end at position 36, where the '#' must stand. The whole block is checked
    // before the loop, so a cut reply never reaches the image.
    if (reply.Code() != dataCode || !reply.HasValues(kBlock)) {
        ReportReadFailure(use, address, answer);
        return false;
    }
    for (int k = 0; k < kBlock; ++k) {
        const std::uint8_t value = reply.Value(k);
        switch (use) {
        case EReadUse::Blank:
            // Every value counts, in EEPROM mode too: a blank check that passes over bytes it
            // read would call a written EEPROM blank.
            if (value != 0xFF) {
                Message(QString::asprintf("blank fail at address[0x%x] response[0x%x] data[0x%x].",
                                          address, dataCode, value));
                return false;
            }
            break;
        case EReadUse::Verify:
            // The image is indexed by the target address. The message gives the block's first
            // address, so a mismatch at 0x25 is shown as 0x20.
            if (value != (*job.image)[static_cast<std::size_t>(address + k)]) {
                Message(QString::asprintf(
                    "verify fail at address[0x%x],buff[0x%x]!=data[0x%x]", address,
                    (*job.image)[static_cast<std::size_t>(address + k)], value));
                return false;
            }
            break;
        case EReadUse::Read:
            (*job.image)[static_cast<std::size_t>(address + k)] = value;
            break;
        }
    }
    return true;
}

void FlashThread::ReportReadFailure(EReadUse use, int address, const CIspExchange& answer)
{
    // Code 0 stands for no reply. The expected data code can turn up here as well, when the values
    // behind it were malformed.
    const std::uint8_t code = answer.HasReply() ? CIspReply(answer.text).Code() : 0;
    if (use == EReadUse::Blank) {
        Message(
            code == 0xFE
                ? QString::asprintf("read fail at address[0x%x] response[0xfe] Locking.", address)
                : QString::asprintf("read fail at address[0x%x] response[0x%x].", address, code));
        return;
    }
    if (code == 0xFE) {
        Message(QString::asprintf("read fail at address[0x%x],response[0xfe] Locking", address));
    } else if (code == 0xFF) {
        Message(
            QString::asprintf("read fail at address[0x%x],response[0xff] Command fail", address));
    } else {
        Message(QString::asprintf("read fail at address[0x%x],response[0x%x]", address, code));
    }
}
