// Blank check, verify and read: the same walk over the memory of the mode, sixteen values per
// read command, differing in what they do with the values and how they word a failure.
#include "isp/CFlashState.h"
#include "isp/CIspReply.h"
#include "isp/FlashThread.h"
#include "isp/IspCommand.h"
#include "isp/IspDeviceProfile.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int kBlock = 16;
constexpr int kReadTimeoutMs = 1000;
constexpr int kSuccessPauseMs = 1000;
constexpr int kReadAttempts = 3;  // replies of one block that may differ before it fails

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

// A code-mode write programs the EEPROM-area bytes of the image too (up to the end address):
// its verify reads them back, in whole blocks, through the EEPROM read.
FlashThread::CRange FlashThread::EepromPartOfCodeWrite(const CFlashJob& job)
{
    const int start = job.profile->codeSize;
    const int end = std::min(job.endAddress + 1, start + job.profile->eepromSize);
    if (job.eepromMode || end <= start) {
        return {start, 0};
    }
    return {start, std::min((end - start + kBlock - 1) / kBlock * kBlock, job.profile->eepromSize)};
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

// A read reply carries no checksum, so what Verify and Read rely on is read twice: a reply is
// taken when the one before it said the same, and a block whose replies keep differing fails
// (nullopt, its message shown).
std::optional<CIspExchange> FlashThread::ReadBlock(const QByteArray& command, EReadUse use, int address)
{
    CIspExchange answer = Converse(command, kReadTimeoutMs);
    if (use == EReadUse::Blank) {
        return answer;
    }
    for (int mismatches = 0; answer.HasReply(); ++mismatches) {
        CIspExchange again = Converse(command, kReadTimeoutMs);
        if (!again.HasReply() || again.text == answer.text) {
            return again;
        }
        if (mismatches + 1 == kReadAttempts) {
            Message(QString::asprintf("read fail at address[0x%x],replies differ", address));
            return std::nullopt;
        }
        answer = std::move(again);
    }
    return answer;
}

bool FlashThread::ScanMemory(const CFlashJob& job, EReadUse use)
{
    m_state.stopRequest = false;
    RefreshOn();
    const CRange range = MemoryRange(job);
    const CRange eepromPart =
        use == EReadUse::Verify ? EepromPartOfCodeWrite(job) : CRange{range.start, 0};
    const long long total = range.length + eepromPart.length;
    long long done = 0;
    const auto scan = [&](CRange part, bool eeprom) {
        for (int a = part.start; a < part.start + part.length; a += kBlock) {
            if (StopRequested()) {
                return false;
            }
            if (use != EReadUse::Blank && m_timing.readPauseMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(m_timing.readPauseMs));
            }
            const auto address = static_cast<std::uint16_t>(a);
            const QByteArray command = eeprom ? IspCommand::ReadEeprom(address, kBlock)
                                              : IspCommand::ReadFlash(address, kBlock);
            const std::optional<CIspExchange> answer = ReadBlock(command, use, a);
            if (!answer || !CheckBlock(job, use, a, eeprom, *answer)) {
                return false;
            }
            m_state.bytesDone += kBlock;
            done += kBlock;
            SetProgress(done, total);
        }
        return true;
    };
    if (!scan(range, job.eepromMode) || !scan(eepromPart, true)) {
        Finish();
        return false;
    }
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
bool FlashThread::CheckBlock(const CFlashJob& job, EReadUse use, int address, bool eeprom,
                             const CIspExchange& answer)
{
    if (use == EReadUse::Blank && !answer.HasReply()) {
        Message(QStringLiteral("cannot receive data!"));
        return false;
    }
    if (use == EReadUse::Read && !answer.HasReply()) {
        Message(QStringLiteral("cannot receive data![read]"));
        return false;
    }
    const CIspReply reply(answer.text);
    const std::uint8_t dataCode = eeprom ? 0x87 : 0x84;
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
            if (value != (*job.image)[static_cast<std::size_t>(address + k)]) {
                m_state.NoteFailure(EFlashFailure::Verify);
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
    const std::uint8_t code = answer.HasReply() ? CIspReply(answer.text).Code() : 0;
    if (code == 0xFE) {
        m_state.NoteFailure(EFlashFailure::Locked);
    }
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
