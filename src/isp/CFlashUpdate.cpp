#include "isp/CFlashUpdate.h"

#include "devices/DeviceTable.h"
#include "hex/IntelHex.h"
#include "isp/CIspReply.h"
#include "isp/IIspPort.h"
#include "isp/IspCommand.h"
#include "seam/IUserInterface.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kStatusTimeout{3000};
constexpr milliseconds kCommandTimeout{1000};
constexpr milliseconds kSmallPageEraseTimeout{10000};
const QString kDone = QStringLiteral("done!\r\n");

// Values go to consecutive addresses from first, and time is sent with each write. Keep this a
// plain aggregate: brace initialization makes the list's array live as long as the constant, while
// a constructor storing the list would leave it dangling.
struct CTimingBlock {
    std::uint16_t time;
    std::uint16_t first;
    std::initializer_list<std::uint8_t> values;
};

const CTimingBlock kSmallPageTiming{0x2710, 0x2002, {0x10, 0x27, 0x00}};
const CTimingBlock kLargePageTiming{
    0x00C7, 0x0008, {0xC7, 0x00, 0x3F, 0x09, 0x00, 0x7F, 0x38, 0x01}};

}  // namespace

CFlashUpdate::CFlashUpdate(IIspPort& port, IUserInterface& ui, IFlashUpdateResultSink& sink)
    : m_port(port),
      m_ui(ui),
      m_sink(sink)
{}

// The worker uses this object and its references, so destruction waits for it to end.
CFlashUpdate::~CFlashUpdate()
{
    Wait();
}

bool CFlashUpdate::Start(const CRequest& request)
{
    bool idle = false;
    // The exchange tests and sets the flag in one step, so of two simultaneous callers only one
    // goes on. A call from the sink's callback is refused as well, because the flag is still set
    // there.
    if (!m_running.compare_exchange_strong(idle, true)) {
        return false;
    }
    // A finished thread stays joinable until joined, and assigning over a joinable std::thread
    // terminates the program.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_thread = std::thread([this, request] {
        Run(request);
        m_running = false;
    });
    return true;
}

void CFlashUpdate::Wait()
{
    // A thread cannot join itself, so a call from the worker returns at once.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

void CFlashUpdate::Build(const QString& text)
{
    m_ui.AppendBuild(text);
}

// The port is closed before the sink hears the result, so the sink may count on the port being
// released. The sink gets only written or failed; the exact error number goes to the caller.
int CFlashUpdate::Run(const CRequest& request)
{
    const int error = Sequence(request);
    m_port.Close();
    m_sink.OnFlashUpdateResult(error == 0 ? kResultWritten : kResultFailed);
    return error;
}

int CFlashUpdate::Sequence(const CRequest& request)
{
    if (!m_port.IsOpen() && !m_port.Open()) {
        // The sequence goes on: get status below times out and ends it.
        m_ui.MessageBox(QStringLiteral("The initialization of COM port was failed!!!"));
    }
    Build(QStringLiteral("\n***********************************************************\n"));
    Build(QStringLiteral("--------------Flash Update------------\r\n"));
    Build(QStringLiteral("Current status..."));
    if (const int error = CheckStatus()) {
        return error;
    }
    const bool smallPage = IsSmallPage(request.deviceOption);
    Build(QStringLiteral("Erase..."));
    if (const int error = Erase(smallPage)) {
        Build(QString::asprintf("fail![0x%x]\r\n", error));
        return error;
    }
    Build(kDone);
    Build(QStringLiteral("Setting timing..."));
    if (const int error = WriteTimingBlock(smallPage)) {
        Build(QString::asprintf("fail![0x%x\r\n", error));
        return error;
    }
    Build(kDone);
    Build(QStringLiteral("Flash writing..."));
    if (const int error = WriteFrames(request.hexPath, smallPage)) {
        Build(QString::asprintf("fail![0x%x\r\n", error));
        return error;
    }
    Build(kDone);
    return 0;
}

// Code 2 means the writer is ready. Codes 3 and 4 lead to a set status command, for which the
// arrival of an answer is enough; its code is not read.
int CFlashUpdate::CheckStatus()
{
    const CIspExchange status = m_port.Converse(IspCommand::GetStatus(), kStatusTimeout);
    if (!status.HasReply()) {
        Build(QStringLiteral("cannot receive data!"));
        return kNoStatus;
    }
    const std::uint8_t code = CIspReply(status.text).Code();
    if (code == 2) {
        Build(QStringLiteral("isp mode!\r\n"));
        return 0;
    }
    if (code == 3 || code == 4) {
        Build(QStringLiteral("mds mode!\r\n"));
        Build(QStringLiteral("Covert ISP mode..."));
        if (!m_port.Converse(IspCommand::SetStatus(2), kCommandTimeout).HasReply()) {
            m_ui.MessageBox(QStringLiteral("cannot receive data![set_status]"));
            return kNoSetStatus;
        }
        Build(kDone);
        return 0;
    }
    if (code == 0xFF) {
        Build(QStringLiteral("\n receive data! but not understandable signal!\n"));
        return kStatusNotUnderstood;
    }
    Build(QString::asprintf("rariro unstable status![0x%x]", code));
    return kStatusUnstable;
}

// Small-page devices get ten seconds to answer instead of one, and for them 0x8A also counts as
// success. On other devices 0x8A is a failure.
int CFlashUpdate::Erase(bool smallPage)
{
    const CIspExchange answer = m_port.Converse(
        IspCommand::EraseChip(), smallPage ? kSmallPageEraseTimeout : kCommandTimeout);
    if (!answer.HasReply()) {
        m_ui.MessageBox(QStringLiteral("cannot receive data!"));
        return kNoErase;
    }
    const std::uint8_t code = CIspReply(answer.text).Code();
    if (code == 0x82 || (smallPage && code == 0x8A)) {
        return 0;
    }
    m_ui.MessageBox(QString::asprintf("erase fail[%x]", code));
    return kEraseFailed;
}

// Writes one value per command and stops at the first failure, leaving the earlier values written.
// The small-page block covers 0x2002 to 0x2004, the other one 0x0008 to 0x000F. Only 0xFC is taken
// as a refusal.
int CFlashUpdate::WriteTimingBlock(bool smallPage)
{
    const CTimingBlock& block = smallPage ? kSmallPageTiming : kLargePageTiming;
    std::uint16_t address = block.first;
    for (const std::uint8_t value : block.values) {
        const CIspExchange answer = m_port.Converse(
            IspCommand::WriteInfoBlock(block.time, address, value), kCommandTimeout);
        if (!answer.HasReply()) {
            m_ui.MessageBox(QStringLiteral("cannot receive data![write if]"));
            return kNoTimingWrite;
        }
        if (CIspReply(answer.text).Code() == 0xFC) {
            m_ui.MessageBox(QString::asprintf("program time addr[0x%x] fail", address));
            return kTimingTimeFailed;
        }
        ++address;
    }
    return 0;
}

int CFlashUpdate::WriteFrames(const QString& hexPath, bool smallPage)
{
    if (!QFileInfo::exists(hexPath)) {
        m_ui.MessageBox(QStringLiteral("No Exe file or hex file"));
        return kNoHexFile;
    }
    auto image = std::make_unique<ProgramImage>();
    QString error;
    const int highest = LoadForFlash(hexPath, *image, &error);
    if (highest < 0) {
        m_ui.MessageBox(error);
        return kHexUnreadable;
    }
    const int frame = smallPage ? 32 : 240;
    int mark = 0;
    for (int a = 0; a <= highest; a += frame) {
        const int n = std::min(frame, highest - a + 1);
        const CIspExchange answer = m_port.Converse(
            IspCommand::FlashFrame(static_cast<std::uint16_t>(a),
                                   {image->data() + a, static_cast<std::size_t>(n)}),
            kCommandTimeout);
        if (!answer.HasReply()) {
            m_ui.MessageBox(QStringLiteral("cannot receive data!"));
            return kNoFrameAnswer;
        }
        const std::uint8_t code = CIspReply(answer.text).Code();
        if (code != 0x83) {
            m_ui.MessageBox(code == 0xFE ? QStringLiteral("program fail,response[0xfe] Locking.")
                                         : QString::asprintf("program fail,response[0x%x].", code));
            return kFrameFailed;
        }
        // An image of one byte at 0 has no progress to show before its end.
        const int p =
            highest > 0 ? static_cast<int>(static_cast<long long>(a) * 1000 / highest) : 0;
        if (p - mark > 100) {
            Build(QString::asprintf("..%d..", p / 100 * 10));
            mark += 100;
        }
    }
    Build(QStringLiteral("..100%.."));
    return 0;
}
