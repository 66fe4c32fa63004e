// The step engine: how a step moves from stop to stop until it ends where the user expects.
//
// A step single-steps or runs with temporary breakpoints. Step Over runs to the exits of the
// whole line (all its pieces) and, at a hit, reads the stack pointer: a hit in a deeper frame
// (recursion) runs on. A call into code without source lines, and a call that Step Over
// single-steps into, run to their return address in the calling frame; an interrupt taken
// during a single step runs to its return the same way. Stop ends the step at the next stop,
// whether the target runs or is being single-stepped.
#include "debug/CDebugger.h"

#include "debug/StepPlan.h"
#include "debuginfo/CDebugInfo.h"
#include "debuginfo/SfrLists.h"
#include "host/NumberText.h"
#include "link/BreakpointLine.h"
#include "link/CCommandSequencer.h"
#include "seam/IUserInterface.h"
#include "workspace/CWorkspace.h"

#include <algorithm>

namespace {

QString SetTemporaryBreak(int address)
{
    return QString::asprintf("protocol Z0,%4.4X \r\n", address);
}

QString ClearTemporaryBreak(int address)
{
    return QString::asprintf("protocol z0,%4.4X \r\n", address);
}

// The hexadecimal byte at entry e of a register-list or memory reply ("+$" first), -1 if absent.
int ReplyByte(const QString& reply, int e)
{
    if (e < 0) {
        return -1;
    }
    const qsizetype at = 2 + 2 * qsizetype(e);
    const qsizetype hash = reply.indexOf(u'#', 2);
    if (hash < 0 || at + 2 > hash) {
        return -1;
    }
    const int high = NumberText::HexDigitValue(reply[at]);
    const int low = NumberText::HexDigitValue(reply[at + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

// ---- start (user-interface thread) ----

void CDebugger::BeginStep(StepKind kind)
{
    const int pc = m_state.programCounter;
    const CLineTable& lines = m_info.Lines();
    m_step = StepRun{};
    m_step.kind = kind;
    m_step.startPc = pc;
    int exact = 0;
    m_step.line = lines.FindLine(pc, m_step.file, exact);
    if (m_workspace.IsOpen()) {
        const CProjectFile& project = m_workspace.Project();
        for (int i = 1; i <= project.BreakpointCount(); ++i) {
            if (const auto entry = project.BreakpointAt(i)) {
                const int address = BreakpointAddress(*entry, lines);
                if (address >= 0) {
                    m_step.userBreakAddresses.push_back(address);
                }
            }
        }
    }
    m_stepStopWanted = false;
    m_stepHalted = true;
    m_stepActive = true;
    m_state.stepMode = kind == StepKind::Instruction ? CDebuggerState::StepInstruction
                                                     : CDebuggerState::StepLine;
    m_ui.SetDebugStatus(CDebuggerState::kStatusRun);
    // The user's breakpoints go in once; the step's own runs leave them as they are.
    if (!m_state.dontClearBreakpoints) {
        QueueBreakpoints(true);
    }
    // Stop is offered for the whole step.
    m_state.busy = false;
    m_state.running = true;
}

// ---- a stop during the step (sequencer worker) ----

void CDebugger::StepStopped(int pc)
{
    m_stepHalted = true;
    if (m_stepStopWanted) {
        FinishStep(pc, QStringLiteral(">Step stopped\n"));
        return;
    }
    const StepWait wait = m_step.wait;
    if (wait == StepWait::OverHit || wait == StepWait::ReturnHit) {
        const bool users = std::find(m_step.userBreakAddresses.begin(),
                                     m_step.userBreakAddresses.end(),
                                     pc) != m_step.userBreakAddresses.end();
        const bool ours =
            std::find(m_step.breakpoints.begin(), m_step.breakpoints.end(), pc) !=
            m_step.breakpoints.end();
        if (users || !ours) {
            // The user's breakpoint, or a data breakpoint: the step ends there.
            FinishStep(pc);
            return;
        }
        if (wait == StepWait::OverHit && !m_step.checkFrame) {
            m_step.wait = StepWait::Nothing;
            JudgeStep(pc);
            return;
        }
        ReadStepFrame(wait);
        return;
    }
    JudgeStep(pc);
}

void CDebugger::JudgeStep(int pc)
{
    const CLineTable& lines = m_info.Lines();
    QString file;
    int exact = 0;
    const int line = lines.FindLine(pc, file, exact);
    const int index = lines.EntryIndexOf(pc);
    const bool source = line != -1 && index != -1;
    const int from = m_step.previousPc;
    m_step.previousPc = -1;
    if (from >= 0) {
        const auto call = StepPlan::CallAt(lines, from);
        if (call && pc == call->target) {
            if (!source || m_step.kind == StepKind::Over) {
                m_step.returnAddress = call->returnAddress;
                ReadStepFrame(StepWait::CallFrame);
                return;
            }
        } else if (!m_state.stepIntoInterrupts && InterruptEntered(from, pc)) {
            ReadStepFrame(StepWait::InterruptFrame);
            return;
        } else if (StepPlan::IsReturn(lines, from)) {
            m_step.frameLeft = true;
            m_step.frameSp = -1;
        }
    }
    if (!source) {
        NoSourceStop(pc);
        return;
    }
    if (m_step.kind == StepKind::Instruction && from < 0 && pc == m_step.startPc) {
        StepSingle(pc);  // back from an interrupt taken before the instruction ran
        return;
    }
    if (m_step.kind == StepKind::Instruction || m_step.kind == StepKind::ToSource ||
        AtNewLine(pc, file, line, exact, index)) {
        FinishStep(pc);
        return;
    }
    if (m_step.kind == StepKind::Over) {
        PlanOver(pc);
    } else {
        StepSingle(pc);
    }
}

// The start of a line other than the one the step started on (or any line start once the step
// has returned to a calling frame). A second piece of the same line is no new line.
bool CDebugger::AtNewLine(int pc, const QString& file, int line, int exact, int index) const
{
    (void)pc;
    const CLineTable& lines = m_info.Lines();
    const int previous = lines.EntryAddress(index - 1);
    if (previous != -1) {
        QString previousFile;
        int previousExact = 0;
        if (lines.FindLine(previous, previousFile, previousExact) == line &&
            previousFile == file) {
            return false;
        }
    }
    if (exact == 0) {
        return false;
    }
    return m_step.frameLeft || file != m_step.file || line != m_step.line;
}

// A single step from `from` that went where its instruction cannot go took an interrupt.
bool CDebugger::InterruptEntered(int from, int pc) const
{
    const auto successors = StepPlan::Successors(m_info.Lines(), from);
    if (!successors || pc == from) {
        return false;
    }
    return std::find(successors->begin(), successors->end(), pc) == successors->end();
}

void CDebugger::StepSingle(int pc)
{
    if (++m_step.singleSteps > kStepInstructionLimit) {
        FinishStep(pc, QString::asprintf(">Step ended: no other source line reached within %d "
                                         "instructions\n",
                                         kStepInstructionLimit));
        return;
    }
    m_step.previousPc = pc;
    Dispatch(QStringLiteral("Stepi"));
}

void CDebugger::NoSourceStop(int pc)
{
    const CLineTable& lines = m_info.Lines();
    if (lines.CodeByte(pc) == 0x80 && lines.CodeByte(pc + 1) == 0xFE) {
        EndStep();
        StopAtInfiniteLoop(pc);
        return;
    }
    if (pc > lines.CodeTop()) {
        EndStep();
        Print(QString::asprintf(
            ">Current PC : 0x%4.4X\nPC address is more than Maximum code address(0x%x)!\n", pc,
            lines.CodeTop()));
        m_state.running = false;
        EndSession();
        return;
    }
    Print(QString::asprintf(">Current PC : 0x%4.4X\n", pc));
    StepSingle(pc);
}

// ---- Step Over's runs ----

void CDebugger::PlanOver(int pc)
{
    if (m_smallPage) {
        StepSingle(pc);  // these devices step over by single steps
        return;
    }
    const StepPlan::LineExits exits = StepPlan::ExitsOfLine(m_info.Lines(), pc);
    if (exits.singleStep || exits.addresses.empty()) {
        StepSingle(pc);
        return;
    }
    // Only a line that calls can meet its exits in a deeper frame (recursion). The stack
    // pointer is no measure of the frame elsewhere: a function's entry and exit code move it
    // within the frame.
    m_step.checkFrame = exits.calls;
    if (exits.calls && m_step.frameSp < 0 && m_spEntry >= 0) {
        ReadStepFrame(StepWait::PlanFrame);
        return;
    }
    std::vector<int> addresses = exits.addresses;
    if (addresses.size() > static_cast<size_t>(kMaxLineExits)) {
        addresses.resize(kMaxLineExits);
    }
    RunStepTo(pc, std::move(addresses), StepWait::OverHit);
}

// Runs the target with temporary breakpoints at the addresses (those on a user's breakpoint
// are there already); the sequencer removes them at the stop.
void CDebugger::RunStepTo(int pc, std::vector<int> addresses, StepWait wait)
{
    m_step.breakpoints = addresses;
    m_step.wait = wait;
    m_stepHalted = false;
    if (m_stepStopWanted) {  // Stop came while this run was being planned
        m_stepHalted = true;
        FinishStep(pc, QStringLiteral(">Step stopped\n"));
        return;
    }
    for (const int address : addresses) {
        if (std::find(m_step.userBreakAddresses.begin(), m_step.userBreakAddresses.end(),
                      address) != m_step.userBreakAddresses.end()) {
            continue;
        }
        m_sequencer.QueueCommand(SetTemporaryBreak(address));
        m_sequencer.AddAfterStopCommand(ClearTemporaryBreak(address));
    }
    Dispatch(QStringLiteral("Continue"));
}

// ---- the step's reads ----

void CDebugger::ReadStepFrame(StepWait wait)
{
    m_step.wait = wait;
    if (m_spEntry < 0) {
        // A device whose register list is not known: frames cannot be told apart.
        StepFrameRead(m_state.programCounter, -1);
        return;
    }
    Dispatch(QStringLiteral("StepFrame"));
}

// The stack pointer in a register-list reply; -1 unless the reply has exactly the device's
// entries (a target that is another chip than the one chosen answers with another list).
int CDebugger::StackPointerOf(const QString& reply) const
{
    const qsizetype hash = reply.indexOf(u'#', 2);
    if (hash != 2 + 2 * qsizetype(m_registerCount)) {
        return -1;
    }
    return ReplyByte(reply, m_spEntry);
}

// The program counter is the one the stop reported ("pc"): the register list only adds SP.
void CDebugger::HandleStepFrame(const QString& reply)
{
    if (!m_stepActive) {
        return;
    }
    StepFrameRead(m_state.programCounter, StackPointerOf(reply));
}

void CDebugger::StepFrameRead(int pc, int sp)
{
    if (m_stepStopWanted) {
        FinishStep(pc, QStringLiteral(">Step stopped\n"));
        return;
    }
    const StepWait wait = m_step.wait;
    m_step.wait = StepWait::Nothing;
    const bool known = sp >= 0;
    switch (wait) {
    case StepWait::PlanFrame:
        m_step.frameSp = known ? sp : 0x100;  // 0x100: no frame is deeper
        PlanOver(pc);
        return;
    case StepWait::OverHit:
        if (known && m_step.frameSp >= 0 && sp > m_step.frameSp) {
            RunStepTo(pc, m_step.breakpoints, StepWait::OverHit);  // a deeper frame: on
            return;
        }
        if (known && m_step.frameSp >= 0 && sp < m_step.frameSp) {
            m_step.frameSp = sp;
            m_step.frameLeft = true;
        }
        JudgeStep(pc);
        return;
    case StepWait::CallFrame:
        m_step.returnSp = known ? sp - 2 : -1;
        RunStepTo(pc, {m_step.returnAddress}, StepWait::ReturnHit);
        return;
    case StepWait::ReturnHit:
        if (known && m_step.returnSp >= 0 && sp > m_step.returnSp) {
            RunStepTo(pc, m_step.breakpoints, StepWait::ReturnHit);
            return;
        }
        JudgeStep(pc);
        return;
    case StepWait::InterruptFrame:
        if (!known) {
            StepSingle(pc);  // the return address cannot be read: step through the routine
            return;
        }
        m_step.returnSp = sp - 2;
        m_step.wait = StepWait::InterruptStack;
        Dispatch(QString::asprintf("StepStack,%2.2X", (sp - 1) & 0xFF));
        return;
    default:
        JudgeStep(pc);
        return;
    }
}

// The two bytes below the stack pointer: the return address the interrupt pushed.
void CDebugger::HandleStepStack(const QString& reply)
{
    if (!m_stepActive || m_step.wait != StepWait::InterruptStack) {
        return;
    }
    const int pc = m_state.programCounter;
    if (m_stepStopWanted) {
        FinishStep(pc, QStringLiteral(">Step stopped\n"));
        return;
    }
    const int low = ReplyByte(reply, 0);
    const int high = ReplyByte(reply, 1);
    if (low < 0 || high < 0) {
        m_step.wait = StepWait::Nothing;
        StepSingle(pc);
        return;
    }
    m_step.returnAddress = high * 256 + low;
    RunStepTo(pc, {m_step.returnAddress}, StepWait::ReturnHit);
}

// ---- the end ----

void CDebugger::EndStep()
{
    m_step = StepRun{};
    m_stepActive = false;
    m_stepStopWanted = false;
    m_stepHalted = false;
    m_state.stepMode = CDebuggerState::StepNone;
}

void CDebugger::FinishStep(int pc, const QString& message)
{
    EndStep();
    if (!message.isEmpty()) {
        Print(message);
    }
    QString file;
    int exact = 0;
    const int line = m_info.Lines().FindLine(pc, file, exact);
    if (line != -1) {
        ShowStop(pc, file, line);
        return;
    }
    // No source here: the windows show the stop, the editor shows no line.
    RemoveExecuteMarks();
    m_state.SetExecutionLocation({pc, QString(), -1, m_sessionDirectory});
    Print(QString::asprintf(">Stop at %4.4X\n", pc));
    m_state.busy = true;
    QueueRefresh();
}
