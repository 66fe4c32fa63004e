#include "link/CCommandSequencer.h"

#include "link/CEmulatorProtocol.h"
#include "link/CSerialChannel.h"
#include "link/CTargetLink.h"
#include "link/ISessionHooks.h"
#include "link/LinkText.h"
#include "seam/IUserInterface.h"

namespace {

const QString kProcessingEnding = QStringLiteral("ProcessingEnding");
const QString kWatchPointerContinue = QStringLiteral("WatchPointerContinue");
const QString kWatchArrayContinue = QStringLiteral("WatchArrayContinue");

// "Name,first,rest": the text between the first two commas after the name, and the rest.
std::pair<QString, QString> SplitArguments(const QString& arguments)
{
    const qsizetype comma = arguments.indexOf(u',');
    if (comma < 0) {
        return {arguments, QString()};
    }
    return {arguments.left(comma), arguments.mid(comma + 1)};
}

}  // namespace

CCommandSequencer::CCommandSequencer(CTargetLink& link, CEmulatorProtocol& protocol)
    : m_link(link),
      m_protocol(protocol),
      m_ui(link.Ui()),
      m_log(link.TrafficLog()),
      m_slot(link.Channel().ReplySlot())
{
    m_ui.RegisterHandOver(kProcessingEnding, [this] { OnProcessingEnding(); });
    m_ui.RegisterHandOver(QStringLiteral("SetExecuteLine"), [this] { OnSetExecuteLine(); });
    InstallTimerHandlers();
}

CCommandSequencer::~CCommandSequencer()
{
    RequestStop();
    WaitForWorker();
    m_ui.RegisterHandOver(kProcessingEnding, {});
    m_ui.RegisterHandOver(QStringLiteral("SetExecuteLine"), {});
    m_ui.KillTimer(IUserInterface::TimerReply);
    m_ui.KillTimer(IUserInterface::TimerStopWatchdog);
    m_ui.SetTimerHandler(IUserInterface::TimerReply, {});
    m_ui.SetTimerHandler(IUserInterface::TimerStopWatchdog, {});
}

void CCommandSequencer::SetViews(const LinkViews& views)
{
    m_views = views;
    m_protocol.SetViews(views);
}

// ---- the queue ----

void CCommandSequencer::QueueCommand(const QString& text)
{
    std::lock_guard lock(m_queueMutex);
    if (text == kWatchPointerContinue || text == kWatchArrayContinue) {
        // A watch evaluation's continuation runs before anything else waiting.
        m_queue.prepend(text);
        return;
    }
    if (text == kProcessingEnding && m_queue.contains(kProcessingEnding)) {
        return;
    }
    m_queue.append(text);
}

void CCommandSequencer::ClearQueue()
{
    std::lock_guard lock(m_queueMutex);
    m_queue.clear();
}

QStringList CCommandSequencer::QueuedCommands() const
{
    std::lock_guard lock(m_queueMutex);
    return m_queue;
}

QString CCommandSequencer::CurrentCommand() const
{
    std::lock_guard lock(m_queueMutex);
    return m_current;
}

void CCommandSequencer::SetCurrentCommand(const QString& text)
{
    std::lock_guard lock(m_queueMutex);
    m_current = text;
}

void CCommandSequencer::SetAfterStopCommand(const QString& text)
{
    std::lock_guard lock(m_queueMutex);
    m_afterStopCommand = text;
}

void CCommandSequencer::AddAfterStopCommand(const QString& text)
{
    std::lock_guard lock(m_queueMutex);
    m_afterStopList.append(text);
}

void CCommandSequencer::QueueStopFollowUps()
{
    const bool workspaceOpen = m_views.session != nullptr && m_views.session->IsWorkspaceOpen();
    std::lock_guard lock(m_queueMutex);
    if (!m_queue.isEmpty() || !workspaceOpen) {
        return;
    }
    if (!m_afterStopCommand.isEmpty()) {
        m_queue.append(m_afterStopCommand);
        m_afterStopCommand.clear();
    }
    m_queue.append(m_afterStopList);
    m_afterStopList.clear();
    m_queue.append(QStringLiteral("pc"));
}

// ---- dispatching ----

void CCommandSequencer::DispatchNext()
{
    Dispatch(std::nullopt);
}

// The worker and the user-interface thread take turns, but the turn passes without a lock: the
// user interface may send (Quit, Stop, Continue) right after a reply was routed, before the worker
// has dispatched again. Taking the next text then would put the worker's (often empty) command
// in place of that one, and its reply would be routed as an unsolicited one.
bool CCommandSequencer::Dispatch(std::optional<std::uint64_t> seen)
{
    for (;;) {
        QString text;
        {
            std::lock_guard lock(m_queueMutex);
            if (seen && OtherSentLocked(*seen)) {
                return false;
            }
            text = m_queue.isEmpty() ? QString() : m_queue.takeFirst();
            m_current = text;
            ++m_dispatchCount;
            if (seen) {
                seen = m_dispatchCount;
            }
        }
        if (Perform(text) == Step::AwaitReply) {
            return true;
        }
    }
}

bool CCommandSequencer::OtherSentLocked(std::uint64_t seen) const
{
    return m_dispatchCount != seen && !m_current.isEmpty();
}

std::uint64_t CCommandSequencer::DispatchCount() const
{
    std::lock_guard lock(m_queueMutex);
    return m_dispatchCount;
}

void CCommandSequencer::ClearCurrentUnlessOtherSent(std::uint64_t seen)
{
    std::lock_guard lock(m_queueMutex);
    if (!OtherSentLocked(seen)) {
        m_current.clear();
    }
}

CCommandSequencer::Step CCommandSequencer::PerformWatch(const QString& text)
{
    using Kind = IWatchEvaluator::Kind;
    using Pass = IWatchEvaluator::Pass;
    IWatchEvaluator* watches = m_views.watches;
    Pass pass = Pass::Failed;
    if (text == kWatchPointerContinue || text == kWatchArrayContinue) {
        const Kind kind = text == kWatchPointerContinue ? Kind::Pointer : Kind::Array;
        if (watches != nullptr) {
            pass = watches->ContinueEvaluation(kind);
        }
    } else {
        const bool pointer = text.startsWith(u"WatchPointer");
        SetCurrentCommand(pointer ? kWatchPointerContinue : kWatchArrayContinue);
        const QString expression = text.mid(pointer ? 12 : 10).trimmed();
        if (watches != nullptr) {
            pass = watches->StartEvaluation(pointer ? Kind::Pointer : Kind::Array, expression);
        }
    }
    return pass == Pass::Waiting ? Step::AwaitReply : Step::NextNow;
}

// Commands that send nothing (local ones, a breakpoint on a line range without code, an SFR
// without an address, an unknown text) go straight on to the next: waiting for a reply that
// cannot come would only end the session in a time-out. TC and TD without an image are the
// exception the session relies on: their missing reply ends it.
CCommandSequencer::Step CCommandSequencer::Perform(const QString& text)
{
    using S = Step;
    CEmulatorProtocol& p = m_protocol;
    if (text.isEmpty()) {
        return S::AwaitReply;  // nothing outstanding: the worker waits without a time-out
    }
    if (text == u"Disassemble") {
        if (m_views.disassembly != nullptr) {
            m_views.disassembly->RefreshAroundProgramCounter();
        }
        return S::NextNow;
    }
    if (text.startsWith(u"WatchPointer") || text.startsWith(u"WatchArray")) {
        return PerformWatch(text);
    }
    if (text == kProcessingEnding) {
        m_ui.HandOver(IUserInterface::HandOverCommand, kProcessingEnding);
        return S::AwaitReply;
    }
    if (text == u"Stop") {
        m_ui.ArmTimer(IUserInterface::TimerStopWatchdog, kStopWatchdogMs);
        p.Stop();
        return S::AwaitReply;
    }
    if (text.startsWith(u"protocol")) {
        p.Protocol(text);
    } else if (text.startsWith(u"Display")) {
        p.Display(text.mid(7).trimmed());
    } else if (text.startsWith(u"Break")) {
        return p.Break(text.mid(5).trimmed()) ? S::AwaitReply : S::NextNow;
    } else if (text.startsWith(u"Clear")) {
        return p.Clear(text.mid(5).trimmed()) ? S::AwaitReply : S::NextNow;
    } else if (text.startsWith(u"SetValue,")) {
        const auto [name, value] = SplitArguments(text.mid(9));
        p.SetValue(name, value);
    } else if (text.startsWith(u"SetRegi,")) {
        const auto [name, value] = SplitArguments(text.mid(8));
        return p.SetRegi(name, value) ? S::AwaitReply : S::NextNow;
    } else if (text.startsWith(u"MemoryWrite,")) {
        const auto [address, value] = SplitArguments(text.mid(12));
        p.MemoryWrite(LinkText::ParseDecimal(address), LinkText::ParseDecimal(value));
    } else if (text.startsWith(u"CrHwbreaki") || text.startsWith(u"CrHwbreakx")) {
        p.HardwareBreak(false, text[9] == u'i' ? 'I' : 'X',
                        LinkText::ParseDecimalOrHex(QStringView(text).mid(10)));
    } else if (text.startsWith(u"Hwbreaki") || text.startsWith(u"Hwbreakx")) {
        p.HardwareBreak(true, text[7] == u'i' ? 'I' : 'X',
                        LinkText::ParseDecimalOrHex(QStringView(text).mid(8)));
    } else if (text == u"pc") {
        p.Pc();
    } else if (text == u"TC") {
        p.DownloadTarget();
    } else if (text == u"TD") {
        p.DownloadMonitor();
    } else if (text == u"Sfr") {
        p.Sfr();
    } else if (text == u"Regi") {
        p.Regi();
    } else if (text == u"SetPll") {
        p.SetPll();
    } else if (text == u"SetRom") {
        p.SetRom();
    } else if (text == u"SetRam") {
        p.SetRam();
    } else if (text == u"SetClock") {
        p.SetClock();
    } else if (text == u"SetReset") {
        p.SetReset();
    } else if (text == u"ResetAndRun") {
        p.ResetAndRun();
    } else if (text == u"TestRST") {
        p.TestRst();
    } else if (text == u"Continue") {
        p.Continue();
    } else if (text == u"Test_r") {
        p.TestR();
    } else if (text == u"Quit") {
        p.Quit();
    } else if (text == u"Stepi") {
        p.Stepi();
    } else {
        return S::NextNow;
    }
    return S::AwaitReply;
}

// ---- work handed over to the user-interface thread ----

void CCommandSequencer::OnProcessingEnding()
{
    if (m_views.watches != nullptr) {
        m_views.watches->FinishRefresh();
    }
    SetCurrentCommand(QString());
    DispatchNext();
    if (m_views.session != nullptr) {
        m_views.session->OnProcessingEnding();
    }
}

void CCommandSequencer::OnSetExecuteLine()
{
    const QStringList queued = QueuedCommands();
    const QString first = queued.value(0);
    if (first != u"Test_r" && first != u"Quit" && m_views.session != nullptr) {
        m_views.session->ShowExecuteLine();
    }
    DispatchNext();
}
