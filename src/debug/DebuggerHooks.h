#pragma once

#include <QString>

#include <functional>

// What the debugger asks of the editor and of the flash update, which are created after it and
// wired in by the composition root. Each runs on the user-interface thread (the controller hands
// calls from the sequencer's worker over); an empty hook does nothing.
struct DebuggerHooks {
    // Removes the execute-line marks from every open source view.
    std::function<void()> removeExecuteMarks;
    // Opens the file (full path) and marks the 0-based line as the execute line.
    std::function<void(const QString& path, int lineIndex)> showExecuteLine;
    // The breakpoint marks changed: all of them (Clear All Breakpoints) or one file's.
    std::function<void()> breakpointMarksChanged;
    // Go on a device the emulator cannot run from its own memory: the program goes to flash.
    std::function<void()> updateFlash;
};
