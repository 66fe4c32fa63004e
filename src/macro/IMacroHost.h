#pragma once

#include <QString>

// The menu commands a macro issues. The host runs each exactly as the user's menu command or key
// would (the command-map entry, with its enabling rule and its questions).
enum class MacroAction {
    RebuildAll,
    Clean,
    CloseWorkspace,
    BuildAndRun,
    Go,
    UpdateFlash,
    StopTarget,
    StepOver,
    StepInto,
    Stepi,
};

// What the macro engine needs from the IDE. The composition root implements it; tests use a
// stub. Every call comes on the user-interface thread, from the engine's tick or from Start. A
// call may run an event loop (a question box): the engine's timer is stopped meanwhile, and a
// Stop or Start the user makes meanwhile is honoured when the call returns.
class IMacroHost {
public:
    virtual ~IMacroHost() = default;

    // Opens <directory><name>.tvp as the workspace (directory ends with the separator). The
    // answer is for the caller's information: a macro goes on after an open that failed, as the
    // user would see the failure and go on.
    virtual bool OpenWorkspace(const QString& directory, const QString& name) = 0;
    // Saves the open workspace's settings (nothing when none is open). The engine calls it after
    // SetCompilerByName and SetDeviceByName; those two only change the settings.
    virtual void SaveWorkspace() = 0;
    // The settings store's selection by name ("Classic", "New", anything else KEIL; a known
    // device name, anything else the default device).
    virtual void SetCompilerByName(const QString& name) = 0;
    virtual void SetDeviceByName(const QString& name) = 0;

    // False when the menu command is disabled (no workspace, no HEX file, a device that takes
    // no update, ...) and so nothing was done.
    virtual bool Issue(MacroAction action) = 0;

    // A build step runs: the build state word has bit 1, 2, 4 or 16 set (8, run after build,
    // alone is not a step).
    virtual bool BuildStepRunning() = 0;
    // The debugger state flags.
    virtual bool DebuggerBusy() = 0;
    virtual bool DebuggerRunning() = 0;
    virtual bool DebuggerDebugging() = 0;
    // A Build & Run has still to start its program: it waits for the debugger it stopped to
    // end, or builds before it runs.
    virtual bool RunPending() = 0;

    // The watch window's value of the expression as the checks compare it; -1 when the window
    // has no such expression or it shows no value.
    virtual long long ValueOfWatch(const QString& expression) = 0;
    // Whether the watch shows the value an ASSERT names ("-5", "1.5", "0xFFFB"); the default
    // compares ValueOfWatch with the number the text reads as.
    virtual bool WatchEquals(const QString& expression, const QString& expected);
    // The watch's value as a failed check shows it ("1240 (0x4D8)"); the default from
    // ValueOfWatch.
    virtual QString WatchShown(const QString& expression);
    // Adds the expression to the watch window and redraws it.
    virtual void AddWatch(const QString& expression) = 0;
    // The open project's built image (its .hex), empty when no workspace is open.
    virtual QString TestImagePath() = 0;
};
