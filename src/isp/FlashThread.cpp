#include "isp/FlashThread.h"

#include "isp/CFlashState.h"
#include "isp/CIspReply.h"
#include "isp/IspCommand.h"
#include "isp/IspDeviceProfile.h"
#include "seam/IUserInterface.h"

#include <chrono>
#include <thread>

namespace {

constexpr int kCommandTimeoutMs = 1000;
constexpr int kSuccessPauseMs = 1000;
constexpr int kAutoEndPauseMs = 200;
const QString kNoAnswer = QStringLiteral("cannot receive data!");

}  // namespace

FlashThread::FlashThread(IIspPort& port, CFlashState& state, IUserInterface& ui,
                         CFlashTiming timing)
    : m_port(port),
      m_state(state),
      m_ui(ui),
      m_timing(timing)
{}

// Shows the command itself as the status text, so a later AppendStatusText puts its verdict behind
// it. SetDevice uses ConverseQuietly to keep its own wording there.
CIspExchange FlashThread::Converse(const QByteArray& command, int timeoutMs)
{
    m_state.SetStatusText(QString::fromLatin1(command));
    return ConverseQuietly(command, timeoutMs);
}

CIspExchange FlashThread::ConverseQuietly(const QByteArray& command, int timeoutMs)
{
    CIspExchange answer = m_port.Converse(command, std::chrono::milliseconds(timeoutMs));
    if (answer.outcome == CIspExchange::Outcome::Lost) {
        m_state.NoteFailure(EFlashFailure::Port);
    }
    return answer;
}

void FlashThread::Message(const QString& text)
{
    m_ui.MessageBox(text);
}

void FlashThread::Pause(int ms)
{
    if (m_timing.displayPauses) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

void FlashThread::RefreshOn()
{
    m_state.refreshing = true;
}

void FlashThread::StopRefresh()
{
    m_state.refreshing = false;
}

// Unlike StopRefresh, this also takes the progress back to 0.
void FlashThread::Finish()
{
    m_state.refreshing = false;
    m_state.progress = 0;
}

bool FlashThread::StopRequested() const
{
    return m_state.stopRequest.load();
}

void FlashThread::SetProgress(long long done, long long total)
{
    m_state.progress = IspCommand::Thousandths(done, total);
}

bool FlashThread::Erase(const CFlashJob& job)
{
    RefreshOn();
    const CIspExchange answer = Converse(IspCommand::EraseChip(), job.profile->eraseTimeoutMs);
    bool ok = false;
    if (!answer.HasReply()) {
        Message(kNoAnswer);
    } else if (const std::uint8_t code = CIspReply(answer.text).Code();
               code == job.profile->eraseCode) {
        m_state.AppendStatusText(QStringLiteral(" ==> Erase Success!"));
        Pause(kSuccessPauseMs);
        ok = true;
    } else {
        Message(QString::asprintf("erase fail[%x]", code));
        Message(EraseMismatch(*job.profile, code));
    }
    StopRefresh();
    return ok;
}

// The line after "erase fail[..]": the device chosen and the answer it gives, so that a wrong or
// assumed device choice shows as such (several devices share an answer: no other is named).
QString FlashThread::EraseMismatch(const CIspDeviceProfile& chosen, std::uint8_t code)
{
    return QString::asprintf("%s answers an erase with [%x], this chip with [%x]: is the chip on "
                             "the line another device?",
                             chosen.name, chosen.eraseCode, code);
}

bool FlashThread::Lock(const CFlashJob& job)
{
    RefreshOn();
    // Checked before anything is sent, so a level without a lock value leaves the chip untouched.
    const auto value = IspCommand::LockValue(job.lockLevel);
    if (!value) {
        // Only a damaged profile gets here; sending some other level could lock too much.
        Message(QStringLiteral("security level %1 is not 0~6").arg(job.lockLevel));
        Finish();
        return false;
    }
    const CIspExchange answer =
        Converse(IspCommand::WriteLock(*job.profile, *value), kCommandTimeoutMs);
    bool ok = false;
    if (!answer.HasReply()) {
        Message(kNoAnswer);
    } else {
        switch (const std::uint8_t code = CIspReply(answer.text).Code()) {
        case 0xFC:
            Message(QStringLiteral("program time addr[0x0000] fail"));
            break;
        case 0xFD:
            Message(QStringLiteral("address addr[0x0000] fail"));
            break;
        case 0x88:
            m_state.AppendStatusText(QStringLiteral(" ==> Lock Success!"));
            Pause(kSuccessPauseMs);
            ok = true;
            break;
        default:
            Message(QString::asprintf("lock fail[%x]", code));
            break;
        }
    }
    Finish();
    return ok;
}

// 0xFF doubles as the no-answer value, so a reply whose code is 0xFF looks the same to callers.
int FlashThread::GetStatus()
{
    RefreshOn();
    const CIspExchange answer = Converse(IspCommand::GetStatus(), kCommandTimeoutMs);
    if (!answer.HasReply()) {
        Message(QStringLiteral("cannot receive data![get_status]"));
        m_state.writerStatus = 0xFF;
    } else {
        m_state.writerStatus = CIspReply(answer.text).Code();
    }
    StopRefresh();
    return m_state.writerStatus;
}

bool FlashThread::SetStatusIsp()
{
    const CIspExchange answer = Converse(IspCommand::SetStatus(2), kCommandTimeoutMs);
    if (!answer.HasReply()) {
        Message(QStringLiteral("cannot receive data![set_status]"));
        m_state.writerStatus = 0xFF;
    } else {
        m_state.writerStatus = 2;  // the reply's code is not examined
    }
    StopRefresh();
    return answer.HasReply();
}

bool FlashThread::Auto(const CFlashJob& job)
{
    const int status = GetStatus();
    if (status == 0xFF) {
        Message(QStringLiteral("cannot find rariro!"));
        return false;
    }
    if (status != 2 && status != 3 && status != 4) {
        Message(QString::asprintf("rariro unstable status![0x%x]", status));
        return false;
    }
    const bool ok = RunAutoSteps(job, status != 2) && !StopRequested();
    RefreshOn();
    m_state.SetStatusText(ok ? kAutoSuccess : kAutoFail);
    Pause(kAutoEndPauseMs);
    StopRefresh();
    return ok;
}

// Each step runs only when every one before it succeeded: a chip whose erase, write or verify
// failed is never locked.
bool FlashThread::RunAutoSteps(const CFlashJob& job, bool toProgrammingMode)
{
    if (toProgrammingMode && !SetStatusIsp()) {
        return false;
    }
    if (job.switches.erase && !Erase(job)) {
        return false;
    }
    if (!WriteTimingBlock(job)) {
        return false;
    }
    if (job.switches.blank && !BlankCheck(job)) {
        return false;
    }
    if (StopRequested()) {
        return false;
    }
    if (job.switches.write && !(job.eepromMode ? WriteEeprom(job) : WriteCode(job))) {
        return false;
    }
    if (StopRequested() || (job.switches.verify && !Verify(job))) {
        return false;
    }
    return !StopRequested() && (!job.switches.lock || Lock(job));
}

int FlashThread::QueryDevice()
{
    const CIspExchange answer = Converse(IspCommand::GetDevice(), kCommandTimeoutMs);
    if (!answer.HasReply()) {
        Message(kNoAnswer);
        return -1;
    }
    const std::uint8_t code = CIspReply(answer.text).Code();
    if ((code & 0xF0) != 0x80) {
        Message(QString::asprintf("get device fail[%x]", code));
        return -1;
    }
    return code & 0x0F;
}

bool FlashThread::SetDevice(const CFlashJob& job)
{
    RefreshOn();
    m_state.SetStatusText(QStringLiteral("Send GetDevice Protocol"));
    CIspExchange answer = ConverseQuietly(IspCommand::GetDevice(), kCommandTimeoutMs);
    // Replies 0x80 to 0x8F carry the current device in the low digit: 0x83 means index 3. An
    // accepted code is never 0, so 0 can stand for no usable answer below.
    int current = 0;
    if (!answer.HasReply()) {
        Message(kNoAnswer);
    } else if (const std::uint8_t code = CIspReply(answer.text).Code(); (code & 0xF0) == 0x80) {
        m_state.AppendStatusText(QStringLiteral(" ==> GetDevice Success!"));
        Pause(kSuccessPauseMs);
        current = code;
    } else {
        Message(QString::asprintf("set device fail[%x]", code));
    }
    StopRefresh();

    // Index 3 gives 0x83. The index has to stay within 0 to 15, or the reply test above rejects
    // the matching code.
    const int wanted = 0x80 + job.profile->index;
    if (current == wanted) {
        Message(
            QStringLiteral("Aleady Rariro is set to %1!").arg(QLatin1String(job.profile->name)));
        return true;
    }
    if (current == 0) {
        return false;
    }
    RefreshOn();
    m_state.SetStatusText(QStringLiteral("Send SetDevice Protocol"));
    // The writer confirms by answering with the wanted code; another code in the 0x80 range is
    // still a failure.
    answer = ConverseQuietly(IspCommand::SetDevice(job.profile->index), kCommandTimeoutMs);
    bool ok = false;
    if (!answer.HasReply()) {
        Message(kNoAnswer);
    } else if (const std::uint8_t code = CIspReply(answer.text).Code(); code == wanted) {
        m_state.AppendStatusText(QStringLiteral(" ==> SetDevice Success!"));
        Pause(kSuccessPauseMs);
        ok = true;
    } else {
        Message(QString::asprintf("set device fail[%x]", code));
    }
    StopRefresh();
    Message(QStringLiteral("Rariro must reboot!"));
    return ok;
}
