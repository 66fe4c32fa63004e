// The sequencer's worker thread, reply taking and its two frame timers.
#include "link/CCommandSequencer.h"

#include "link/CReplySlot.h"
#include "link/CSerialChannel.h"
#include "link/CTargetLink.h"
#include "link/CTrafficLog.h"
#include "seam/IUserInterface.h"

#include <QCoreApplication>
#include <QThread>

void CCommandSequencer::InstallTimerHandlers()
{
    m_ui.SetTimerHandler(IUserInterface::TimerReply, [this] { OnReplyTimeout(); });
    m_ui.SetTimerHandler(IUserInterface::TimerStopWatchdog, [this] { OnStopWatchdog(); });
}

void CCommandSequencer::StartWorker()
{
    if (m_workerRunning) {
        return;
    }
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_stopRequested = false;
    InstallTimerHandlers();  // the programming worker may have used timer 10 in between
    m_workerRunning = true;
    m_worker = std::thread(&CCommandSequencer::SequencerWorker, this);
}

void CCommandSequencer::RequestStop()
{
    m_stopRequested = true;
    m_slot.Wake();
}

void CCommandSequencer::WaitForWorker()
{
    if (!m_worker.joinable()) {
        return;
    }
    if (m_worker.get_id() == std::this_thread::get_id()) {
        m_worker.detach();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread()) {
        while (m_workerRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
    }
    m_worker.join();
}

// Every command the worker sent gets the reply time-out; so do the watch continuations, whose
// pass may have sent a read. Nothing outstanding (empty) and the hand-over do not.
bool CCommandSequencer::ArmsReplyTimeout(const QString& current) const
{
    if (current.isEmpty() || current == u"ProcessingEnding") {
        return false;
    }
    return current == u"WatchPointerContinue" || current == u"WatchArrayContinue" ||
           !(current.startsWith(u"WatchPointer") || current.startsWith(u"WatchArray"));
}

void CCommandSequencer::SequencerWorker()
{
    m_link.Channel().ResetReplyState();
    std::uint64_t taken = DispatchCount();  // dispatches up to the last reply taken
    while (!m_stopRequested) {
        m_log.Write("[S]");
        // A command the user interface sent meanwhile is awaited as it is, without a time-out.
        if (Dispatch(taken) && ArmsReplyTimeout(CurrentCommand())) {
            m_ui.ArmTimer(IUserInterface::TimerReply, kReplyTimeoutMs);
        }
        const CReplySlot::Outcome outcome = m_slot.Wait([this] { return m_stopRequested.load(); });
        if (m_stopRequested || CurrentCommand() == u"Quit") {
            break;  // Quit: any reply (not taken) or the stop request ends the session
        }
        if (outcome == CReplySlot::Outcome::Lost) {
            m_ui.AppendBuild(kStarLine);
            m_ui.AppendBuild(kPortLost);
            break;
        }
        taken = DispatchCount();
        if (TakeReply() == Taken::TimedOut) {
            m_ui.AppendBuild(kStarLine);
            m_ui.AppendBuild(kCannotReceive);
            break;
        }
        ClearCurrentUnlessOtherSent(taken);
    }
    m_ui.KillTimer(IUserInterface::TimerReply);
    m_link.ClosePort();
    m_workerRunning = false;
}

CCommandSequencer::Taken CCommandSequencer::TakeReply()
{
    m_ui.KillTimer(IUserInterface::TimerReply);
    if (m_slot.CurrentState() == CReplySlot::TimedOut) {
        m_ui.AppendDebug(kTimeOut);
        m_log.Write(kTimeOut.toLatin1());
        m_slot.Release();
        return Taken::TimedOut;
    }
    const QByteArray reply = m_slot.Text();
    if (CurrentCommand() != u"Quit") {
        m_log.Write("[R]" + reply + "\r\n");
        RouteReply(QString::fromLatin1(reply));
        if (reply.contains("$T00")) {
            QueueStopFollowUps();
        }
    }
    m_slot.Release();
    return Taken::Routed;
}

// On the user-interface thread. A reply that is already in the slot wins over the time-out.
// The note is written before the worker is woken, so the log keeps the order of events.
void CCommandSequencer::OnReplyTimeout()
{
    m_ui.KillTimer(IUserInterface::TimerReply);
    if (m_slot.CurrentState() == CReplySlot::Empty) {
        m_log.Write("[K]");
        m_slot.MarkTimedOut();
    }
}

// On the user-interface thread: Stop (or SetPll) still unanswered after 2000 ms ends the session.
void CCommandSequencer::OnStopWatchdog()
{
    m_ui.KillTimer(IUserInterface::TimerStopWatchdog);
    const QString current = CurrentCommand();
    if (current == u"Stop") {
        m_ui.AppendDebug(kStopNotWorking);
    } else if (current == u"SetPll") {
        m_ui.AppendDebug(kSetPllNotWorking);
    } else {
        return;
    }
    m_ui.SetDebugStatus(QStringLiteral("EXIT"));
    m_link.BuildState() = 0;
    RequestStop();
}
