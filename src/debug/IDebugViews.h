#pragma once

#include <QString>

// The debug windows as the debugger controller drives them after a stop and at a session's
// start. The composition root implements it over the view models and the windows' visibility.
// User-interface thread, every operation: the controller hands its calls over.
class IDebugViews {
public:
    enum Window { Sfr, Watch, Registers, Disassembly, Memory };
    virtual ~IDebugViews() = default;
    virtual bool Shown(Window window) const = 0;
    // The target stopped at this program counter (before the windows' reads are queued).
    virtual void StoppedAt(int programCounter) = 0;
    // A new session on the device, with the project's compiler style: the watch window's items
    // and values are cleared.
    virtual void SessionStarting(const QString& deviceOption, int compilerStyle) = 0;
    // Queues the reads of every watch expression of the project.
    virtual void QueueWatchReads() = 0;
    // Queues the memory window's refresh reads (nothing for the code area).
    virtual void QueueMemoryRefresh() = 0;
    // The refresh cycle of a stop has ended: redraw the debug windows.
    virtual void RedrawAfterStop() = 0;
};
