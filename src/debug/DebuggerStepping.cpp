// The stepping commands and the breakpoints of the debugger controller.
#include "debug/CDebugger.h"
#include "debug/SessionCommands.h"

#include "debuginfo/CDebugInfo.h"
#include "devices/DeviceTable.h"
#include "link/CCommandSequencer.h"
#include "seam/IUserInterface.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"

#include <vector>

namespace {


}  // namespace

// ---- enabling ----

bool CDebugger::CanStepi() const
{
    return m_workspace.IsOpen() && m_state.debugging && !m_state.running && !m_state.busy;
}

bool CDebugger::CanStepInto() const
{
    return m_workspace.IsOpen() && m_state.debugging && m_state.Idle();
}

bool CDebugger::CanToggleBreakpoint(bool sourceViewActive) const
{
    return sourceViewActive && m_workspace.IsOpen() && (!m_state.debugging || !m_state.running);
}

bool CDebugger::CanRunToCursor() const
{
    return m_workspace.IsOpen() && !m_state.debugging;
}

bool CDebugger::CanClearAllBreakpoints() const
{
    return m_workspace.IsOpen() && !m_state.running && !m_workspace.IsLibraryProject();
}

bool CDebugger::CanHwBreakpoint() const
{
    return CanClearAllBreakpoints() && m_settings.m_Device != kVo80z510DeviceOption;
}

// ---- stepping ----

void CDebugger::Stepi()
{
    Print(QStringLiteral(">Stepi\n"));
    // BeginStep replaces m_step, so it must come before StepSingle, which counts the instruction
    // and records its address there. JudgeStep then decides at the stop whether the step is over;
    // where there is no source it goes on.
    BeginStep(StepKind::Instruction);
    StepSingle(m_state.programCounter);
}

void CDebugger::StepInto()
{
    const CDebuggerState::Location at = m_state.ExecutionLocation();
    m_state.SetLastCommand(CDebuggerState::kStep);
    // The location holds a 0-based line index, while the line table counts from 1. A line without
    // a call has nothing to step into, so it goes to StepOver, which can run to the line's exits
    // instead of stepping each instruction; kStep is then replaced by kNext.
    if (m_info.Lines().LineHasCall(at.file, at.lineIndex + 1) == 0) {
        StepOver();
        return;
    }
    Print(QStringLiteral(">Step\n"));
    // Single steps until another line starts: the called function's first, unless it has no
    // source (then it runs to its return).
    BeginStep(StepKind::Into);
    StepSingle(at.programCounter);
}

// Ends on the next line executed in this frame or a calling one: runs to the line's exits, or
// single-steps a line that returns (with its calls run to their return).
void CDebugger::StepOver()
{
    if (!CanStepOver()) {
        return;
    }
    m_state.SetLastCommand(CDebuggerState::kNext);
    Print(QStringLiteral(">Next\n"));
    BeginStep(StepKind::Over);
    PlanOver(m_state.programCounter);
}

// ---- breakpoints ----

int CDebugger::SoftwareBreakpointCount() const
{
    int count = 0;
    const CProjectFile& project = m_workspace.Project();
    // Slots count from 1 and may be empty, so BreakpointCount is only an upper bound: four slots
    // with one empty give 3.
    for (int i = 1; i <= project.BreakpointCount(); ++i) {
        if (project.BreakpointAt(i)) {
            ++count;
        }
    }
    return count;
}

CDebugger::ToggleResult CDebugger::ToggleBreakpoint(const QString& path, int lineIndex)
{
    if (m_state.debugging && !m_state.Idle()) {
        Print(kCannotBreakWhileRunning);
        return ToggleResult::Running;
    }
    CProjectFile& project = m_workspace.Project();
    const int line = lineIndex + 1;
    ToggleResult result = ToggleResult::Removed;
    if (project.HasBreakpoint(path, line)) {
        project.RemoveBreakpoint(path, line);
    } else {
        // The limit is for the whole project, not for this file, and is checked only when adding,
        // so a breakpoint can still be removed once it is reached. A refusal returns before the
        // hook, since no mark has changed.
        if (IsSmallPage(m_settings.m_Device) &&
            SoftwareBreakpointCount() >= kSmallPageBreakpointLimit) {
            m_ui.MessageBox(kTooManyBreakpoints);
            return ToggleResult::LimitReached;
        }
        project.AddBreakpoint(path, line);
        result = ToggleResult::Added;
    }
    if (m_hooks.breakpointMarksChanged) {
        m_hooks.breakpointMarksChanged();
    }
    return result;
}

void CDebugger::RunToCursor(const QString& path, int lineIndex)
{
    CProjectFile& project = m_workspace.Project();
    // An existing breakpoint is kept, where toggling would remove it. The one added here is an
    // ordinary project breakpoint, unlike the temporary ones of RunStepTo, which are taken out at
    // the stop.
    if (!project.HasBreakpoint(path, lineIndex + 1)) {
        project.AddBreakpoint(path, lineIndex + 1);
        if (m_hooks.breakpointMarksChanged) {
            m_hooks.breakpointMarksChanged();
        }
    }
    Go();
}

void CDebugger::ClearAllBreakpoints()
{
    m_workspace.HwBreakpoints().clear();
    m_workspace.Project().ClearBreakpoints();
    if (m_hooks.breakpointMarksChanged) {
        m_hooks.breakpointMarksChanged();
    }
}

void CDebugger::ToggleDontClearBreakpoints()
{
    // BeginStep and QueueRefresh read this flag: while it is set, neither queues the user's
    // breakpoints.
    m_state.dontClearBreakpoints = !m_state.dontClearBreakpoints;
}

void CDebugger::ReRegisterBreakpoints(const QString& path, const QList<int>& markedLineIndexes)
{
    RemoveExecuteMarks();
    CProjectFile& project = m_workspace.Project();
    QList<int> lines;
    for (const int index : markedLineIndexes) {
        lines << index + 1;
    }
    project.SetBreakpointsOfFile(path, lines);
}
