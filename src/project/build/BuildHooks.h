#pragma once

#include <QString>

#include <functional>

// What the build asks of the debugger, the editor, the flash update and the macro engine, which
// the composition root wires in. An empty hook does nothing (debugSessionActive answers false).
// Hooks marked "worker" may be called on the batch runner's worker thread (they follow the end
// of a batch); the others are called on the user-interface thread.
struct BuildHooks {
    std::function<bool()> debugSessionActive;
    // Ends the debug session (Stop Debugging) before a build that the user let stop it.
    std::function<void()> stopDebugger;
    // Saves every modified editor document.
    std::function<void()> saveModifiedDocuments;
    // worker: Build && Run's last step, the debugger's go-after-build; the debugger clears the
    // run-after-build bit when the program starts.
    std::function<void()> startProgram;
    // worker: the same step for flash-only and small-page devices outside a debug session.
    std::function<void()> startFlashUpdate;
    // worker: the outcome for the macro engine (true: build OK).
    std::function<void(bool ok)> buildResult;
    // Opens a file in the editor with the caret on a 0-based line and gives it the focus.
    std::function<void(const QString& path, int line)> openAtLine;
};
