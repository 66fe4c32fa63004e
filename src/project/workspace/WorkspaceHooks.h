#pragma once

#include <QString>

#include <functional>

// What the workspace asks of the shell, the debugger and the editor, which are created after it
// and wired in by the composition root. An empty hook does nothing (and debugSessionActive
// answers false), as in batch runs, tests and the fuzz target.
struct WorkspaceHooks {
    // Resets the main window's debug and view panes before a workspace is opened or created.
    std::function<void()> resetMainWindow;
    std::function<bool()> debugSessionActive;
    std::function<void()> endDebugSession;
    // Gives each open editor document its close-time handling, then closes them all. False when
    // the user kept one open (Cancel on its save question): the workspace then stays open.
    std::function<bool()> closeAllDocuments;
    std::function<void(const QString& path)> openDocument;
    // Removes the breakpoint marks from every open source view (Clear All Breakpoints).
    std::function<void()> clearBreakpointMarks;
    // The file view was rebuilt or emptied.
    std::function<void()> fileViewChanged;
};
