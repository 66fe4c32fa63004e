#pragma once

#include "link/ITargetViews.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

class CEmulatorProtocol;
class CReplySlot;
class CTargetLink;
class CTrafficLog;
class IUserInterface;

// Turns the debugger's requests into a strictly ordered conversation with the emulator: one
// named command out, its reply back, then the next. Named commands are texts in one queue; a
// dispatcher takes the next, makes it the current command and has the protocol send it or
// performs it locally. During a session SequencerWorker dispatches, arms the reply time-out
// (timer 10), waits in the reply slot, routes the reply by the command it answers and repeats;
// after a stop reply it queues the follow-ups itself. The user-interface thread also dispatches
// (Go, Stop, edits); the worker still takes and routes the reply.
//
// One mutex guards the queue, the current command and the after-stop commands; it is held for
// each text operation only, never across a send, a wait or a hand-over.
class CCommandSequencer {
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
    static constexpr int kMemoryBlockBytes = 512;

    // Registers the "ProcessingEnding" and "SetExecuteLine" hand-overs and the stop watchdog.
    // The destructor stops the worker: destroy the sequencer before what it talks to.
    CCommandSequencer(CTargetLink& link, CEmulatorProtocol& protocol);
    ~CCommandSequencer();
    CCommandSequencer(const CCommandSequencer&) = delete;
    CCommandSequencer& operator=(const CCommandSequencer&) = delete;

    // The windows and hooks; also handed to the protocol.
    void SetViews(const LinkViews& views);

    // "WatchPointerContinue"/"WatchArrayContinue" go to the front of a non-empty queue; a second
    // "ProcessingEnding" is not added; everything else is appended.
    void QueueCommand(const QString& text);
    void ClearQueue();
    QStringList QueuedCommands() const;
    QString CurrentCommand() const;
    void SetCurrentCommand(const QString& text);
    // Step Over's temporary-breakpoint removals, queued before "pc" when the target stops.
    void SetAfterStopCommand(const QString& text);
    void AddAfterStopCommand(const QString& text);

    // Takes the next command (the empty text when there is none), makes it current and performs
    // it. Returns once its frame is sent; local commands, and commands with nothing to send, go
    // straight on to the next.
    void DispatchNext();
    // Hands a reply to whoever waits for it, by the current command and the build state.
    void RouteReply(const QString& reply);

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
    QString MemoryReadBuffer() const;

private:
    enum class Step { AwaitReply, NextNow };
    enum class Taken { Routed, TimedOut };

    // DispatchNext; with `seen` (the worker's, after a reply) it takes nothing, and returns
    // false, while a command another thread dispatched since take number `seen` is current.
    bool Dispatch(std::optional<std::uint64_t> seen);
    bool OtherSentLocked(std::uint64_t seen) const;
    std::uint64_t DispatchCount() const;
    void ClearCurrentUnlessOtherSent(std::uint64_t seen);
    Step Perform(const QString& text);
    Step PerformWatch(const QString& text);
    void SequencerWorker();
    bool ArmsReplyTimeout(const QString& current) const;
    Taken TakeReply();
    void QueueStopFollowUps();
    void RouteByCommand(const QString& command, const QString& reply);
    void RouteMemoryRead(const QString& command, const QString& payload);
    void OnReplyTimeout();
    void OnStopWatchdog();
    void OnProcessingEnding();
    void OnSetExecuteLine();
    void InstallTimerHandlers();

    CTargetLink& m_link;
    CEmulatorProtocol& m_protocol;
    IUserInterface& m_ui;
    CTrafficLog& m_log;
    CReplySlot& m_slot;
    LinkViews m_views;

    mutable std::mutex m_queueMutex;
    QStringList m_queue;
    QString m_current;
    std::uint64_t m_dispatchCount = 0;  // commands taken by DispatchNext
    QString m_afterStopCommand;
    QStringList m_afterStopList;

    mutable std::mutex m_routeMutex;  // the texts routing keeps (read by other threads)
    QString m_memoryReadBuffer;
    QString m_accumulatedReply;

    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_workerRunning{false};
    std::thread m_worker;
};
