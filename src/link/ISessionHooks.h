#pragma once

#include <QString>

// What the debugger controller does for the target link. The link calls these at the points the
// session's run-state machine depends on; the controller implements them. Each says on which
// thread it is called.

// Receives the reply to "pc" (the whole reply text, "+$" and the four digits first).
// Sequencer worker: it decides whether to step on or to show the stop, queues accordingly and
// marks the line through the "SetExecuteLine" hand-over itself.
class IProgramCounterHandler {
public:
    virtual ~IProgramCounterHandler() = default;
    virtual void HandleProgramCounter(const QString& reply) = 0;
    // The reply to "StepFrame" (the register list, "g"): a source-level step that needs the
    // stack pointer asked for it.
    virtual void HandleStepFrame(const QString& reply) { (void)reply; }
    // The reply to "StepStack" (two bytes of internal RAM, the top of the stack).
    virtual void HandleStepStack(const QString& reply) { (void)reply; }
    // The reply to "PcMoved" (as "pc"): the program counter was written while stopped.
    virtual void HandleProgramCounterMoved(const QString& reply) { (void)reply; }
};

class ISessionHooks {
public:
    virtual ~ISessionHooks() = default;
    // Sequencer worker, after a stop reply: stop follow-ups are queued only while a workspace is
    // open (a flag the user-interface thread writes: read it atomically).
    virtual bool IsWorkspaceOpen() const = 0;
    // Sequencer worker: "OK" answered Continue or ResetAndRun, the target runs.
    virtual void OnTargetRunning() = 0;
    // Sequencer worker, before the reply is routed: the emulator answered the command (its text)
    // with an error reply ("E01" to "E04"), already shown in the DEBUG tab.
    virtual void OnCommandRefused(const QString& command, const QString& error)
    {
        (void)command;
        (void)error;
    }
    // User-interface thread, for the "SetExecuteLine" hand-over: mark the stop in the editor.
    // Not called while the queue is headed by "Test_r" or "Quit".
    virtual void ShowExecuteLine() = 0;
    // User-interface thread, at the end of a stop's refresh cycle ("ProcessingEnding"), after the
    // next command was dispatched: the debugger is stopped.
    virtual void OnProcessingEnding() = 0;
    // The thread that closed the port at the end of a session (the sequencer worker when the
    // session ends on its own): the debugger's ended state (flags, marks, title). The link
    // itself shows "EXIT".
    virtual void OnPortClosed() = 0;
};
