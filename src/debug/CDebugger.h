#pragma once

#include "debug/CDebuggerState.h"
#include "debug/DebuggerHooks.h"
#include "link/CUiThread.h"
#include "link/ISessionHooks.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

class CBuildState;
class CCommandSequencer;
class CDebugInfo;
class CSettingsStore;
class CTargetLink;
class CWorkspace;
class IDebugViews;
class IUserInterface;
struct DebugProject;

// The debugger controller: the life of a debug session with the emulator (start, continue,
// stop, reset, end), the handling of every stop (where the target is, whether a step goes on,
// the execute line, the refresh of the debug windows), the stepping commands and the
// breakpoints. It talks to the emulator only by queueing named commands on the sequencer.
//
// Threads: create it and call the commands on the user-interface thread. The sequencer's worker
// calls HandleProgramCounter and OnTargetRunning; the thread that ends the session calls
// OnPortClosed. Work for the editor and the windows is handed over to the user-interface thread.
class CDebugger : public ISessionHooks, public IProgramCounterHandler {
public:
    static inline const QString kCannotBreakWhileRunning =
        QStringLiteral("can't execute break while running.");
    static inline const QString kTooManyBreakpoints =
        QStringLiteral("Cannot set more than 8 breakpoints!");
    static inline const QString kAskStopDebugger =
        QStringLiteral("This command will stop debugger.");
    static constexpr int kSmallPageBreakpointLimit = 8;
    static constexpr int kMaxLineExits = 50;

    CDebugger(CCommandSequencer& sequencer, CTargetLink& link, CSettingsStore& settings,
              CWorkspace& workspace, CDebugInfo& info, IUserInterface& ui, CBuildState& buildState);
    CDebugger(const CDebugger&) = delete;
    CDebugger& operator=(const CDebugger&) = delete;

    // Set on the user-interface thread while no session runs.
    void SetViews(IDebugViews* views) { m_views = views; }
    void SetHooks(DebuggerHooks hooks) { m_hooks = std::move(hooks); }
    // Code addresses set for each run beside the workspace's breakpoints and removed at its
    // stop (a debug client's function and instruction breakpoints). Called on the
    // user-interface thread whenever the breakpoints are queued.
    void SetExtraBreakpoints(std::function<std::vector<int>()> addresses)
    {
        m_extraBreakpoints = std::move(addresses);
    }
    // Runs set no breakpoint at all, the workspace's included (a run without debugging).
    void RunWithoutBreakpoints(bool without) { m_withoutBreakpoints = without; }

    CDebuggerState& State() { return m_state; }
    const CDebuggerState& State() const { return m_state; }
    // The session's HEX image: the project's, or the file of Emulation > Download && Run.
    QString HexImagePath() const;

    // ---- when the commands are enabled ----
    bool CanGoKey() const;
    bool CanResetAndRun() const;
    bool CanStop() const;
    bool CanStopDebugging() const;
    bool CanStepi() const;
    bool CanStepInto() const;
    bool CanStepOver() const { return CanStepInto(); }
    bool CanToggleBreakpoint(bool sourceViewActive) const;
    bool CanRunToCursor() const;
    bool CanClearAllBreakpoints() const;
    bool CanHwBreakpoint() const;
    bool CanDownloadAndRun() const;
    bool CanEmulationStop() const { return m_state.emulationMode.load(); }

    // ---- the session ----
    // F5 and the toolbar's Go: a device that runs from flash has its program updated instead.
    void GoKey();
    void Go();
    void GoOrStart();
    void StartSession();
    // A session with a target that already runs the workspace's program (left running by a
    // client that went away without Quit): the same set-up as StartSession, but nothing is
    // downloaded or reset; the target is stopped and the stop is handled as any other (a halted
    // target answers at once). The breakpoints are set by the next run, as every run sets them.
    // False, with no session, without a workspace, for a device that runs from flash (it cannot
    // be stopped) or while a session runs.
    bool AttachSession();
    // Ends the session and leaves the target running: a stopped target is continued with no
    // breakpoint set, and the session ends on the emulator's "OK". False while the target runs
    // or is busy (stop it first: the breakpoints its run set can only be removed while it is
    // halted) or with no session.
    bool DetachSession();
    // The last session ended by DetachSession, and the emulator confirmed that the target runs.
    bool LeftTargetRunning() const { return m_leftRunning.load(); }
    void Continue();
    void EndSession();
    void ResetAndRun();
    void Stop();
    // Emulation > Download && Run with the chosen HEX file.
    void DownloadAndRun(const QString& hexPath);
    void EmulationStop();
    // The rule of the commands that need the target free: true when the command may go on
    // (no session, or the user agreed and the session was ended).
    bool ConfirmStopDebugger();

    // ---- stepping and breakpoints ----
    void Stepi();
    void StepInto();
    void StepOver();
    enum class ToggleResult { Added, Removed, Running, LimitReached };
    // The cursor's 0-based line in the source file at `path`.
    ToggleResult ToggleBreakpoint(const QString& path, int lineIndex);
    void RunToCursor(const QString& path, int lineIndex);
    void ClearAllBreakpoints();
    void ToggleDontClearBreakpoints();
    // A source file was saved: its breakpoints follow the marks' lines (0-based).
    void ReRegisterBreakpoints(const QString& path, const QList<int>& markedLineIndexes);

    // ---- the link's hooks ----
    bool IsWorkspaceOpen() const override { return m_workspaceOpen.load(); }
    void OnTargetRunning() override;
    void ShowExecuteLine() override;
    void OnProcessingEnding() override;
    void OnPortClosed() override;
    void HandleProgramCounter(const QString& reply) override;

    // The refresh of the debug windows after a stop, queued on the sequencer.
    void QueueRefresh();

private:
    // The set-up every session shares: windows, DEBUG tab, port, debug information, state.
    void BeginSession();
    bool RunsFromFlash() const;
    bool HexImageExists() const;
    DebugProject SessionProject() const;
    QString ExecuteLinePath(const QString& file) const;
    int SoftwareBreakpointCount() const;
    void QueueBreakpoints(bool set);
    void QueueStepi();
    void ContinueRun();
    void StepOverWithBreakpoints(const CDebuggerState::Location& at);
    void StopAtInfiniteLoop(int pc);
    void RemoveExecuteMarks();
    void Dispatch(const QString& command);
    void Print(const QString& text);

    CCommandSequencer& m_sequencer;
    CTargetLink& m_link;
    CSettingsStore& m_settings;
    CWorkspace& m_workspace;
    CDebugInfo& m_info;
    IUserInterface& m_ui;
    CBuildState& m_buildState;
    CUiThread m_uiThread;
    IDebugViews* m_views = nullptr;
    DebuggerHooks m_hooks;
    std::function<std::vector<int>()> m_extraBreakpoints;
    bool m_withoutBreakpoints = false;
    CDebuggerState m_state;

    QString m_emulationImage;  // the file of Download && Run
    // Snapshots taken at session start for the worker.
    std::atomic<bool> m_workspaceOpen{false};
    std::atomic<bool> m_smallPage{false};
    std::atomic<bool> m_detaching{false};  // the session ends on the OK of its last Continue
    std::atomic<bool> m_leftRunning{false};
    QString m_sessionDirectory;  // written before the worker starts, then only read
};
