#pragma once

#include "debug/CDebuggerState.h"
#include "debug/DebuggerHooks.h"
#include "link/CUiThread.h"
#include "link/ISessionHooks.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <utility>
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
    static inline const QString kAlreadyRunning =
        QStringLiteral(">The target is running: stop it first.\n");
    static inline const QString kStepUnderWay =
        QStringLiteral(">A step is under way: stop it first.\n");
    static constexpr int kSmallPageBreakpointLimit = 8;
    static constexpr int kMaxLineExits = 50;
    // A step that has single-stepped this many instructions without reaching its end stops.
    static constexpr int kStepInstructionLimit = 5000;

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
    void OnCommandRefused(const QString& command, const QString& error) override;
    void ShowExecuteLine() override;
    void OnProcessingEnding() override;
    void OnPortClosed() override;
    void HandleProgramCounter(const QString& reply) override;
    void HandleStepFrame(const QString& reply) override;
    void HandleStepStack(const QString& reply) override;
    void HandleProgramCounterMoved(const QString& reply) override;
    // A source-level or instruction step is under way (from its command to its stop).
    bool Stepping() const { return m_stepActive.load(); }

    // The refresh of the debug windows after a stop, queued on the sequencer.
    void QueueRefresh();

private:
    // The set-up every session shares: windows, DEBUG tab, port, debug information, state.
    void BeginSession();
    void LearnRegisterList(const QString& deviceOption);
    bool RunsFromFlash() const;
    bool HexImageExists() const;
    DebugProject SessionProject() const;
    QString ExecuteLinePath(const QString& file) const;
    int SoftwareBreakpointCount() const;
    void QueueBreakpoints(bool set);
    void ContinueRun();
    void StopAtInfiniteLoop(int pc);
    void ShowStop(int pc, const QString& file, int line);
    void HandleStopOutsideStep(int pc);

    // ---- the step engine (DebuggerStepEngine.cpp): started on the user-interface thread,
    // then driven by the sequencer's worker at each stop and each of its own reads ----
    enum class StepKind { None, Instruction, ToSource, Into, Over };
    enum class StepWait { Nothing, PlanFrame, OverHit, CallFrame, ReturnHit, InterruptFrame,
                          InterruptStack };
    struct StepRun {
        StepKind kind = StepKind::None;
        QString file;  // the line the step started on (or last returned to)
        int line = -1;
        int frameSp = -1;        // the stepping frame's stack pointer, -1 while unknown
        bool checkFrame = false;  // Step Over's run: a hit may be in a deeper frame
        bool frameLeft = false;  // a return was stepped: any line start ends the step
        int startPc = -1;
        int previousPc = -1;     // where the last single step started
        StepWait wait = StepWait::Nothing;
        std::vector<int> breakpoints;  // of the run in progress, for running it again
        int returnAddress = -1;
        int returnSp = -1;
        int singleSteps = 0;
        std::vector<int> userBreakAddresses;
    };
    void BeginStep(StepKind kind);
    void StepStopped(int pc);
    void JudgeStep(int pc);
    void StepSingle(int pc);
    void PlanOver(int pc);
    void RunStepTo(int pc, std::vector<int> addresses, StepWait wait);
    void ReadStepFrame(StepWait wait);
    void StepFrameRead(int pc, int sp);
    bool AtNewLine(int pc, const QString& file, int line, int exact, int index) const;
    bool InterruptEntered(int from, int pc) const;
    void NoSourceStop(int pc);
    void FinishStep(int pc, const QString& message = QString());
    void EndStep();
    int StackPointerOf(const QString& reply) const;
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
    StepRun m_step;  // the worker's, or the user-interface thread's before a step's first command
    std::atomic<bool> m_stepActive{false};
    std::atomic<bool> m_stepStopWanted{false};
    // The target is halted between the step's own commands (no Continue outstanding): Stop
    // then only asks the next stop to end the step.
    std::atomic<bool> m_stepHalted{false};
    // The device's register list ("g"): its length and where SP is in it, -1 unknown.
    int m_registerCount = 0;
    int m_spEntry = -1;
    QString m_sessionDirectory;  // written before the worker starts, then only read
};
