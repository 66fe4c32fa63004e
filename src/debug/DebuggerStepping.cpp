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

constexpr int kRet = 0x22;
constexpr int kReti = 0x32;

QString SetTemporaryBreak(int address)
{
    return SessionCommands::AddressBreakpoint(address, true);
}

QString ClearTemporaryBreak(int address)
{
    return SessionCommands::AddressBreakpoint(address, false);
}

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

void CDebugger::QueueStepi()
{
    m_ui.SetDebugStatus(CDebuggerState::kStatusRun);
    m_state.busy = true;
    if (!m_state.dontClearBreakpoints) {
        QueueBreakpoints(true);
    }
    Dispatch(QStringLiteral("Stepi"));
}

void CDebugger::Stepi()
{
    m_state.stepMode = CDebuggerState::StepInstruction;
    Print(QStringLiteral(">Stepi\n"));
    QueueStepi();
}

void CDebugger::StepInto()
{
    const CDebuggerState::Location at = m_state.ExecutionLocation();
    m_state.SetLastCommand(CDebuggerState::kStep);
    if (m_info.Lines().LineHasCall(at.file, at.lineIndex + 1) == 0) {
        StepOver();
        return;
    }
    Print(QStringLiteral(">Step\n"));
    m_state.stepMode = CDebuggerState::StepLine;
    QueueStepi();
    // Single steps until the stop handling sees another line: the called function's first.
    m_state.busy = false;
    m_state.running = true;
}

void CDebugger::StepOver()
{
    if (!CanStepOver()) {
        return;
    }
    const CDebuggerState::Location at = m_state.ExecutionLocation();
    const CLineTable& lines = m_info.Lines();
    m_state.SetLastCommand(CDebuggerState::kNext);
    Print(QStringLiteral(">Next\n"));
    const int op = lines.CodeByte(at.programCounter);
    const int next = lines.CodeByte(at.programCounter + 1);
    const int line = at.lineIndex + 1;

    if (op == kRet || op == kReti) {
        m_state.stepMode = CDebuggerState::StepInstruction;
        QueueStepi();
    } else if (lines.LineHasOpcode(at.file, line, kReti) != 0 ||
               lines.LineHasOpcode(at.file, line, kRet) != 0) {
        m_state.stepMode = CDebuggerState::StepLine;
        QueueStepi();
    } else if (op == 0x80 && next == 0xFE) {
        m_state.stepMode = CDebuggerState::StepInstruction;
        QueueStepi();
    } else if (IsSmallPage(m_settings.m_Device)) {
        // These devices step over by single steps; Stop turns the last command into Stepi_Stop.
        m_state.stepMode = CDebuggerState::StepLine;
        QueueStepi();
        m_state.busy = false;
        m_state.running = true;
    } else {
        StepOverWithBreakpoints(at);
    }
}

// Runs with temporary breakpoints at the line's end and at every jump target that leaves it;
// the sequencer removes them when the target stops.
void CDebugger::StepOverWithBreakpoints(const CDebuggerState::Location& at)
{
    const CLineTable& lines = m_info.Lines();
    const int line = at.lineIndex + 1;
    const int end = lines.FindLineEnd(at.file, line);
    m_state.stepMode = CDebuggerState::StepLine;
    if (end >= 0) {
        QString endFile;
        int exact = 0;
        const int endLine = lines.FindLine(end, endFile, exact);
        // A user breakpoint already stops the target there.
        if (!m_workspace.Project().HasBreakpoint(at.directory + at.file, endLine)) {
            m_sequencer.QueueCommand(SetTemporaryBreak(end));
            m_sequencer.SetAfterStopCommand(ClearTemporaryBreak(end));
        }
    }
    std::vector<int> exits;
    lines.LineExits(at.programCounter, exits);
    if (exits.size() > kMaxLineExits) {
        exits.resize(kMaxLineExits);
    }
    for (const int target : exits) {
        m_sequencer.QueueCommand(SetTemporaryBreak(target));
        m_sequencer.AddAfterStopCommand(ClearTemporaryBreak(target));
    }
    ContinueRun();
}

// ---- breakpoints ----

int CDebugger::SoftwareBreakpointCount() const
{
    int count = 0;
    const CProjectFile& project = m_workspace.Project();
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
