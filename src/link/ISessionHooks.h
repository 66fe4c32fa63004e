#pragma once

#include <QString>

// What the debugger controller does for the target link. The link calls these at the points the
// session's run-state machine depends on; the controller implements them.

// Receives the reply to "pc" (the whole reply text, "+$" and the four digits first) on the
// sequencer worker; it decides whether to step on or to show the stop, and queues accordingly.
class IProgramCounterHandler {
public:
    virtual ~IProgramCounterHandler() = default;
    virtual void HandleProgramCounter(const QString& reply) = 0;
};

class ISessionHooks {
public:
    virtual ~ISessionHooks() = default;
    // Stop follow-ups are queued only while a workspace is open.
    virtual bool IsWorkspaceOpen() const = 0;
    // "OK" answered Continue or ResetAndRun: the target runs.
    virtual void OnTargetRunning() = 0;
    // On the user-interface thread, for the "SetExecuteLine" hand-over: mark the stop in the
    // editor. Not called while the queue is headed by "Test_r" or "Quit".
    virtual void ShowExecuteLine() = 0;
    // On the user-interface thread, at the end of a stop's refresh cycle ("ProcessingEnding"),
    // after the next command was dispatched: the debugger is stopped.
    virtual void OnProcessingEnding() = 0;
    // The port was closed at the end of a session (on the thread that closed it, usually the
    // sequencer worker): the debugger's ended state (flags, marks, title). The link itself
    // shows "EXIT".
    virtual void OnPortClosed() = 0;
};
