#include "link/CCommandSequencer.h"

#include "link/CSerialChannel.h"
#include "link/ISessionHooks.h"
#include "link/NamedCommand.h"
#include "seam/IUserInterface.h"

CCommandSequencer::CCommandSequencer(CTargetLink& link, CSerialChannel& channel,
                                     CEmulatorProtocol& protocol, CTrafficLog& log,
                                     IUserInterface& ui, CBuildState& buildState)
    : m_link(link),
      m_channel(channel),
      m_ui(ui),
      m_log(log),
      m_slot(channel.ReplySlot()),
      m_buildState(buildState),
      m_actions(*this, protocol, ui)
{
    m_ui.RegisterHandOver(CommandName::kProcessingEnding.toString(),
                          [this] { OnProcessingEnding(); });
    m_ui.RegisterHandOver(CommandName::kSetExecuteLine.toString(), [this] { OnSetExecuteLine(); });
    InstallTimerHandlers();
}

CCommandSequencer::~CCommandSequencer()
{
    RequestStop();
    WaitForWorker();
    m_ui.RegisterHandOver(CommandName::kProcessingEnding.toString(), {});
    m_ui.RegisterHandOver(CommandName::kSetExecuteLine.toString(), {});
    m_ui.KillTimer(IUserInterface::TimerReply);
    m_ui.KillTimer(IUserInterface::TimerStopWatchdog);
    m_ui.SetTimerHandler(IUserInterface::TimerReply, {});
    m_ui.SetTimerHandler(IUserInterface::TimerStopWatchdog, {});
}

void CCommandSequencer::SetViews(const LinkViews& views)
{
    m_views = m_windows.Wrap(views);
    m_actions.SetViews(m_views);
}

void CCommandSequencer::UseSettings(const SessionSettings& settings)
{
    m_actions.UseSettings(settings);
}

// ---- the queue ----

void CCommandSequencer::QueueCommand(const QString& text)
{
    std::lock_guard lock(m_queueMutex);
    if (text == CommandName::kWatchPointerContinue || text == CommandName::kWatchArrayContinue) {
        // A watch evaluation's continuation runs before anything else waiting.
        m_queue.prepend(text);
        return;
    }
    if (text == CommandName::kProcessingEnding && m_queue.contains(text)) {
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

QStringList CCommandSequencer::TakeAfterStopCommands()
{
    std::lock_guard lock(m_queueMutex);
    QStringList taken;
    if (!m_afterStopCommand.isEmpty()) {
        taken << m_afterStopCommand;
        m_afterStopCommand.clear();
    }
    taken << m_afterStopList;
    m_afterStopList.clear();
    return taken;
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
    m_queue.append(CommandName::kPc.toString());
}

// ---- dispatching ----

void CCommandSequencer::DispatchNext()
{
    // One command at a time: what the user interface queues while a reply is outstanding (a
    // second nibble typed before the first one's write was answered) waits for the worker's
    // next turn instead of going out behind the other command's back.
    if (m_workerRunning && m_uiThread.IsCurrent() && ReplyOutstanding()) {
        return;
    }
    Dispatch(std::nullopt);
}

bool CCommandSequencer::ReplyOutstanding() const
{
    std::lock_guard lock(m_queueMutex);
    return !m_current.isEmpty() &&
           NamedCommand::Find(m_current).then != NamedCommand::Then::DispatchNext;
}

// The worker and the user-interface thread take turns, but the turn passes without a lock: the
// user interface may send (Quit, Stop, Continue) right after a reply was routed, before the worker
// has dispatched again. Taking the next text then would put the worker's (often empty) command
// in place of that one, and its reply would be routed as an unsolicited one.
bool CCommandSequencer::Dispatch(std::optional<std::uint64_t> seen)
{
    using Then = NamedCommand::Then;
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
        const NamedCommand& command = NamedCommand::Find(text);
        // A command sent outside the worker's own turn (by the user interface, or by a reply's
        // handler) is timed as well: a lost reply would otherwise leave the debugger busy for
        // good. The time-out runs before the frame goes out, so a fast reply always finds it.
        const bool timed = !seen && m_workerRunning && command.armsReplyTimeout &&
                           command.then != Then::DispatchNext;
        if (timed) {
            m_ui.ArmTimer(IUserInterface::TimerReply, ReplyTimeoutMs());
        }
        const bool sent =
            command.perform != nullptr && (m_actions.*command.perform)(command.Split(text));
        // Waiting for a reply that cannot come would only end the session in a time-out.
        if (command.then != Then::DispatchNext &&
            (command.then != Then::AwaitReplyIfSent || sent)) {
            return true;
        }
        if (timed) {
            m_ui.KillTimer(IUserInterface::TimerReply);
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
    const QString first = QueuedCommands().value(0);
    if (first != CommandName::kTestR && first != CommandName::kQuit && m_views.session != nullptr) {
        m_views.session->ShowExecuteLine();
    }
    DispatchNext();
}
