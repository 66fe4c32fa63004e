#pragma once

#include "link/CCommandActions.h"
#include "link/CUiThread.h"
#include "link/CUiThreadViews.h"
#include "link/ICommandQueue.h"
#include "link/ITargetViews.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

class CBuildState;
class CEmulatorProtocol;
class CReplySlot;
class CSerialChannel;
class CTargetLink;
class CTrafficLog;
class IUserInterface;
struct SessionSettings;

// Turns the debugger's requests into a strictly ordered conversation with the emulator: one
// named command out, its reply back, then the next. Named commands are texts in one queue; a
// dispatcher takes the next, makes it the current command and performs it as its row of
// NamedCommand says. During a session SequencerWorker dispatches, arms the reply time-out
// (timer 10), waits in the reply slot, routes the reply by the command it answers and repeats;
// after a stop reply it queues the follow-ups itself. The user-interface thread also dispatches
// (Go, Stop, edits); the worker still takes and routes the reply.
//
// Threads: create it on the user-interface thread. The queue operations, DispatchNext and the
// state queries may be called from any thread; one mutex guards the queue, the current command
// and the after-stop commands, held for each text operation only, never across a send, a wait
// or a hand-over. The windows are only ever called on the user-interface thread (the worker
// hands its calls over); the worker reads the session's copy of the settings, never the store.
class CCommandSequencer : public ICommandQueue {
public:
    static inline const QString kStarLine =
        QStringLiteral("\n***********************************************************\n");
    static inline const QString kCannotReceive =
        QStringLiteral("Cannot Receive From Serial Port!\r\nPlease Check Serial Port!");
    static inline const QString kPortLost =
        QStringLiteral("Serial Port Disconnected!\r\nPlease Check Serial Port!");
    static inline const QString kTimeOut = QStringLiteral("<Time out>");
    static inline const QString kStopNotWorking = QStringLiteral(
        "The command of 'stop' is not working.\nPlease check your hardware or cable!\r\n");
    static inline const QString kSetPllNotWorking = QStringLiteral(
        "The command of 'set pll' is not working.\nPlease check your hardware or cable!\r\n");
    static constexpr int kReplyTimeoutMs = 3000;
    static constexpr int kStopWatchdogMs = 2000;
    static constexpr int kMemoryBlockBytes = CCommandActions::kMemoryBlockBytes;

    // Registers the "ProcessingEnding" and "SetExecuteLine" hand-overs and the two frame timers.
    // The destructor stops the worker: destroy the sequencer before what it talks to.
    CCommandSequencer(CTargetLink& link, CSerialChannel& channel, CEmulatorProtocol& protocol,
                      CTrafficLog& log, IUserInterface& ui, CBuildState& buildState);
    ~CCommandSequencer() override;
    CCommandSequencer(const CCommandSequencer&) = delete;
    CCommandSequencer& operator=(const CCommandSequencer&) = delete;

    // The windows and hooks (user-interface thread, while no worker runs).
    void SetViews(const LinkViews& views);
    // The settings the session's commands use (user-interface thread): take them with
    // SessionSettings::Take whenever the emulator set-up is queued.
    void UseSettings(const SessionSettings& settings);

    // "WatchPointerContinue"/"WatchArrayContinue" go to the front of a non-empty queue; a second
    // "ProcessingEnding" is not added; everything else is appended.
    void QueueCommand(const QString& text) override;
    void ClearQueue();
    QStringList QueuedCommands() const;
    QString CurrentCommand() const;
    void SetCurrentCommand(const QString& text);
    // Step Over's temporary-breakpoint removals, queued before "pc" when the target stops.
    void SetAfterStopCommand(const QString& text);
    void AddAfterStopCommand(const QString& text);
    // Takes the after-stop commands out (the single one first), for a stop that is not
    // followed by "pc" (Reset and Run of a running target).
    QStringList TakeAfterStopCommands();

    // Takes the next command (the empty text when there is none), makes it current and performs
    // it. On the user-interface thread, while a reply is outstanding, the command stays queued
    // for the worker instead. Returns once its frame is sent; local commands, and commands with
    // nothing to send, go straight on to the next.
    void DispatchNext() override;
    // Hands a reply to whoever waits for it, by the current command and the build state.
    void RouteReply(const QString& reply);

    // The reply time-out and the Stop watchdog (kReplyTimeoutMs, kStopWatchdogMs). Only tests and
    // benchmarks that run many failing sessions shorten them; set while no worker runs.
    void SetTimeouts(int replyMs, int stopWatchdogMs);
    int ReplyTimeoutMs() const { return m_replyTimeoutMs.load(); }
    int StopWatchdogMs() const { return m_stopWatchdogMs.load(); }

    // Clears the stop request and starts SequencerWorker (one per session).
    void StartWorker();
    // The worker ends at its next wake-up, at once when it is waiting.
    void RequestStop();
    bool StopRequested() const { return m_stopRequested.load(); }
    bool WorkerRunning() const { return m_workerRunning.load(); }
    // Waits for an ending worker (running the user-interface thread's events meanwhile when
    // called there, so the worker's hand-overs complete).
    void WaitForWorker();

    // The last reply routing kept; while a build step runs, everything received during it.
    QString AccumulatedReply() const;
    // A build step starts with an empty text.
    void ResetAccumulatedReply();
    QString MemoryReadBuffer() const { return m_actions.MemoryReadBuffer(); }

private:
    // What became of a reply: routed, a time-out, discarded (damaged: the wait goes on), or the
    // end of the session (the stop request, Quit's reply, a lost port).
    enum class Taken { Routed, TimedOut, Discarded, Ended };

    // DispatchNext; with `seen` (the worker's, after a reply) it takes nothing, and returns
    // false, while a command another thread dispatched since take number `seen` is current.
    bool Dispatch(std::optional<std::uint64_t> seen);
    bool OtherSentLocked(std::uint64_t seen) const;
    bool ReplyOutstanding() const;
    std::uint64_t DispatchCount() const;
    void ClearCurrentUnlessOtherSent(std::uint64_t seen);
    void SequencerWorker();
    void EndSessionOnFailure(const QString& message, const QByteArray& reason);
    Taken TakeReply();
    bool BuildStepRunning() const;
    void QueueStopFollowUps();
    void ReportErrorReply(const QString& command, const QString& reply);
    void OnReplyTimeout();
    void OnStopWatchdog();
    void OnProcessingEnding();
    void OnSetExecuteLine();
    void InstallTimerHandlers();

    CTargetLink& m_link;
    CSerialChannel& m_channel;
    IUserInterface& m_ui;
    CTrafficLog& m_log;
    CReplySlot& m_slot;
    CBuildState& m_buildState;
    CUiThread m_uiThread;
    CUiThreadViews m_windows{m_uiThread};
    CCommandActions m_actions;
    LinkViews m_views;  // as handed over: the windows are m_windows

    mutable std::mutex m_queueMutex;
    QStringList m_queue;
    QString m_current;
    std::uint64_t m_dispatchCount = 0;  // commands taken by DispatchNext
    QString m_afterStopCommand;
    QStringList m_afterStopList;

    mutable std::mutex m_routeMutex;  // the accumulated reply (read by other threads)
    QString m_accumulatedReply;

    std::atomic<int> m_replyTimeoutMs{kReplyTimeoutMs};
    std::atomic<int> m_stopWatchdogMs{kStopWatchdogMs};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_workerRunning{false};
    std::thread m_worker;
};
