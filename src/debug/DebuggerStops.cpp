// The debugger controller at each stop: where the target is, whether a step goes on, the
// execute line and the refresh of the debug windows.
#include "debug/CDebugger.h"

#include "debug/IDebugViews.h"
#include "debuginfo/CDebugInfo.h"
#include "host/NumberText.h"
#include "link/CCommandSequencer.h"
#include "seam/IUserInterface.h"

namespace {

const QString kStepi = QStringLiteral("Stepi");

}  // namespace

void CDebugger::HandleProgramCounter(const QString& reply)
{
    // Skips the two leading characters and reads four hexadecimal digits: "+$01A3" gives 0x01A3.
    // The value is stored before StepStopped runs, because the step's frame reads take the program
    // counter from m_state.
    const int pc = static_cast<int>(NumberText::ParseHex(QStringView(reply).mid(2, 4)));
    m_state.programCounter = pc;
    if (m_stepActive) {
        StepStopped(pc);
        return;
    }
    const CLineTable& lines = m_info.Lines();
    QString file;
    int exact = 0;
    const int line = lines.FindLine(pc, file, exact);
    const int index = lines.EntryIndexOf(pc);
    // 80 FE is an SJMP to itself: the offset 0xFE is -2, counted from the address after the
    // two-byte instruction, so at 0x0100 it goes to 0x0102 - 2 = 0x0100.
    const bool selfLoop = lines.CodeByte(pc) == 0x80 && lines.CodeByte(pc + 1) == 0xFE;

    if (line == -1 || index == -1) {
        HandleStopOutsideStep(pc);
        return;
    }

    if (m_state.stepMode == CDebuggerState::StepLine && !selfLoop) {
        bool same = false;
        const int previous = lines.EntryAddress(index - 1);
        if (previous != -1) {
            QString previousFile;
            int previousExact = 0;
            same = lines.FindLine(previous, previousFile, previousExact) == line &&
                   previousFile == file;
        }
        if ((exact == 0 || same) && m_state.LastCommand() != CDebuggerState::kStepiStop) {
            Dispatch(kStepi);
            return;
        }
    }
    ShowStop(pc, file, line);
}

// A stop where no source line starts, outside any step (Stop, a data breakpoint): single steps,
// bounded, until a line starts.
void CDebugger::HandleStopOutsideStep(int pc)
{
    const CLineTable& lines = m_info.Lines();
    const bool selfLoop = lines.CodeByte(pc) == 0x80 && lines.CodeByte(pc + 1) == 0xFE;
    // Either condition makes NoSourceStop call EndStep before it could reach StepSingle, so this
    // path needs no fresh StepRun.
    if (selfLoop || pc > lines.CodeTop()) {
        m_stepActive = true;  // NoSourceStop ends it
        NoSourceStop(pc);
        return;
    }
    // A fresh StepRun starts the count against kStepInstructionLimit anew. With ToSource,
    // JudgeStep ends the step at the first stop that has both a source line and a table entry,
    // without asking AtNewLine.
    m_step = StepRun{};
    m_step.kind = StepKind::ToSource;
    m_stepStopWanted = false;
    m_stepHalted = true;
    m_stepActive = true;
    NoSourceStop(pc);
}

void CDebugger::ShowStop(int pc, const QString& file, int line)
{
    m_state.stepMode = CDebuggerState::StepNone;
    m_state.SetExecutionLocation({pc, file, line - 1, m_sessionDirectory});
    Print(QString::asprintf(">Stop at %4.4X\n", pc));
    m_state.busy = true;
    m_ui.HandOver(IUserInterface::HandOverCommand, QStringLiteral("SetExecuteLine"));
    QueueRefresh();
}

// After a write to the program counter: the stop shows where the target now is.
void CDebugger::HandleProgramCounterMoved(const QString& reply)
{
    const int pc = static_cast<int>(NumberText::ParseHex(QStringView(reply).mid(2, 4)));
    QString file;
    int exact = 0;
    const int line = m_info.Lines().FindLine(pc, file, exact);
    m_state.programCounter = pc;
    Print(QString::asprintf(">PC moved to %4.4X\n", pc));
    if (line == -1) {
        RemoveExecuteMarks();
        m_state.SetExecutionLocation({pc, QString(), -1, m_sessionDirectory});
    } else {
        m_state.SetExecutionLocation({pc, file, line - 1, m_sessionDirectory});
        RemoveExecuteMarks();
        m_uiThread.Run([this] { ShowExecuteLine(); });
    }
    // The address is captured by value, so the views get the one from this reply even if m_state
    // has moved on by the time the call runs.
    m_uiThread.Run([this, pc] {
        if (m_views != nullptr) {
            m_views->StoppedAt(pc);
        }
    });
    if (m_views != nullptr && m_views->Shown(IDebugViews::Disassembly)) {
        m_sequencer.QueueCommand(QStringLiteral("Disassemble"));
    }
}

// NoSourceStop calls this after EndStep. Single steps would keep landing on the same address, so
// the search for source ends here. The stop does not pass through ShowStop or QueueRefresh, so
// busy, running and the status are set in this method itself.
void CDebugger::StopAtInfiniteLoop(int pc)
{
    Print(QStringLiteral("/***********************************************************\n"));
    Print(QString::asprintf("Cannot find Source line and infinite loop code!\n"
                            "< current pc = 0x%4.4x >\n",
                            pc));
    Print(QString::asprintf("0x%4.4X : 80 FE - SJMP 0xFE\n", pc));
    Print(QStringLiteral("***********************************************************/\n"));
    Dispatch(QStringLiteral("Disassemble"));
    m_state.SetLastCommand(QString());
    m_state.busy = false;
    m_state.running = false;
    m_ui.SetDebugStatus(CDebuggerState::kStatusStop);
}

void CDebugger::QueueRefresh()
{
    // The windows and the workspace's breakpoints belong to the user-interface thread.
    m_uiThread.Run([this] {
        const auto shown = [this](IDebugViews::Window w) {
            return m_views != nullptr && m_views->Shown(w);
        };
        // What was queued before this stop is dropped first; clearing any later would also throw
        // away the refresh's own commands.
        m_sequencer.ClearQueue();
        if (m_views != nullptr) {
            m_views->StoppedAt(m_state.programCounter);
        }
        // One read serves all three windows, and it is queued ahead of the watch, memory and
        // register commands.
        if (shown(IDebugViews::Sfr) || shown(IDebugViews::Watch) || shown(IDebugViews::Registers)) {
            m_sequencer.QueueCommand(QStringLiteral("Sfr"));
        }
        if (shown(IDebugViews::Watch)) {
            m_views->QueueWatchReads();
        }
        if (!m_state.dontClearBreakpoints) {
            QueueBreakpoints(false);
        }
        if (shown(IDebugViews::Disassembly)) {
            m_sequencer.QueueCommand(QStringLiteral("Disassemble"));
        }
        if (shown(IDebugViews::Memory)) {
            m_views->QueueMemoryRefresh();
        }
        if (shown(IDebugViews::Registers)) {
            m_sequencer.QueueCommand(QStringLiteral("Regi"));
        }
        // Queued last, and even when no window is shown, so that each refresh closes with it;
        // ShowStop and FinishStep set busy before they start one.
        m_sequencer.QueueCommand(QStringLiteral("ProcessingEnding"));
    });
}

