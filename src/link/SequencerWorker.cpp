// The sequencer's worker thread, reply taking and its two frame timers.
#include "link/CCommandSequencer.h"

#include "build/BuildState.h"
#include "link/CReplySlot.h"
#include "link/CSerialChannel.h"
#include "link/CTargetLink.h"
#include "link/CTrafficLog.h"
#include "link/LinkText.h"
#include "link/NamedCommand.h"
#include "seam/IUserInterface.h"

#include <QCoreApplication>
#include <QThread>

namespace {

bool EndsOnReply(const QString& command)
{
    return NamedCommand::Find(command).then == NamedCommand::Then::EndOnReply;
}

}  // namespace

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

void CCommandSequencer::SetTimeouts(int replyMs, int stopWatchdogMs)
{
    m_replyTimeoutMs = replyMs;
    m_stopWatchdogMs = stopWatchdogMs;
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
    if (m_uiThread.IsCurrent()) {
        while (m_workerRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
    }
    m_worker.join();
}

void CCommandSequencer::SequencerWorker()
{
    m_channel.ResetReplyState();
    std::uint64_t taken = DispatchCount();  // dispatches up to the last reply taken
    while (!m_stopRequested) {
        m_log.Write("[S]");
        // A command the user interface sent meanwhile is awaited as it is, without a time-out.
        if (Dispatch(taken) && NamedCommand::Find(CurrentCommand()).armsReplyTimeout) {
            m_ui.ArmTimer(IUserInterface::TimerReply, ReplyTimeoutMs());
        }
        Taken result = Taken::Discarded;
        while (result == Taken::Discarded) {
            const CReplySlot::Outcome outcome =
                m_slot.Wait([this] { return m_stopRequested.load(); });
            if (m_stopRequested || EndsOnReply(CurrentCommand())) {
                result = Taken::Ended;  // Quit: any reply (not taken) or the stop request
            } else if (outcome == CReplySlot::Outcome::Lost) {
                EndSessionOnFailure(kPortLost, "port lost while " +
                                                   CurrentCommand().toLatin1().left(100) +
                                                   " was outstanding");
                result = Taken::Ended;
            } else {
                taken = DispatchCount();
                const QString answered = CurrentCommand().left(100);
                result = TakeReply();
                if (result == Taken::TimedOut) {
                    EndSessionOnFailure(kCannotReceive, "no reply to " + answered.toLatin1());
                }
            }
        }
        if (result != Taken::Routed) {
            break;
        }
        ClearCurrentUnlessOtherSent(taken);
    }
    m_ui.KillTimer(IUserInterface::TimerReply);
    m_link.ClosePort();
    m_workerRunning = false;
}

void CCommandSequencer::EndSessionOnFailure(const QString& message, const QByteArray& reason)
{
    m_ui.AppendBuild(kStarLine);
    m_ui.AppendBuild(message);
    m_log.WriteFailure(reason);
}

CCommandSequencer::Taken CCommandSequencer::TakeReply()
{
    const bool timerWasArmed = m_ui.TimerArmed(IUserInterface::TimerReply);
    m_ui.KillTimer(IUserInterface::TimerReply);
    if (m_slot.CurrentState() == CReplySlot::TimedOut) {
        m_ui.AppendDebug(kTimeOut);
        m_log.Write(kTimeOut.toLatin1());
        m_slot.Release();
        return Taken::TimedOut;
    }
    QByteArray reply = m_slot.Text();
    if (!EndsOnReply(CurrentCommand())) {
        m_log.Write("[R]" + reply + "\r\n");
        // Replies are read as the emulator framed them: a damaged or garbled reply read as it
        // stands would show a wrong stop line or wrong values. It counts as no reply at all, and
        // the command's time-out goes on. Build output is passed on as it comes.
        if (!BuildStepRunning()) {
            reply = LinkText::VerifiedFrames(reply);
            if (reply.isEmpty()) {
                m_log.Write("[bad reply]");
                m_slot.Release();
                if (timerWasArmed) {
                    m_ui.ArmTimer(IUserInterface::TimerReply, ReplyTimeoutMs());
                }
                return Taken::Discarded;
            }
        }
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
    if (current == CommandName::kStop) {
        m_ui.AppendDebug(kStopNotWorking);
    } else if (current == CommandName::kSetPll) {
        m_ui.AppendDebug(kSetPllNotWorking);
    } else {
        return;
    }
    m_ui.SetDebugStatus(QStringLiteral("EXIT"));
    m_buildState.Set(CBuildState::Idle);
    m_log.WriteFailure("no reply to " + current.toLatin1());
    RequestStop();
}
