// Breakpoints, running and stepping.
#include "dap/CDapAdapter.h"

#include "dap/DapMessages.h"
#include "debug/SessionCommands.h"
#include "debuginfo/CDebugInfo.h"
#include "ide/CBrisoltApp.h"
#include "link/CCommandSequencer.h"

#include <QFileInfo>

namespace {

constexpr int kLcall = 0x12;

QString SetTemporaryBreak(int address)
{
    return SessionCommands::AddressBreakpoint(address, true);
}

// Must get the same address as SetTemporaryBreak; the two commands differ only in the flag.
QString ClearTemporaryBreak(int address)
{
    return SessionCommands::AddressBreakpoint(address, false);
}

bool InstructionGranularity(const QJsonObject& request)
{
    // A request without a granularity yields an empty string here and so steps by source line.
    return request.value("arguments").toObject().value("granularity").toString() == u"instruction";
}

}  // namespace

// ---- running ----

void CDapAdapter::Resume(const QString& reason)
{
    // Only the adapter's own state changes here; the caller starts the target afterwards. In that
    // order a stop that follows quickly already finds the running state and its reason.
    m_state = State::Running;
    m_stopReason = reason;
    m_nodes.clear();
}

void CDapAdapter::ContinueRequest(const QJsonObject& request)
{
    Resume(QStringLiteral("breakpoint"));
    m_app.Debugger().GoOrStart();
    Reply(request, {{"allThreadsContinued", true}});
}

void CDapAdapter::Pause(const QJsonObject& request)
{
    // Replaces the reason set when the run began, so that the coming stop is reported as a pause.
    // The reply below only confirms the request and does not wait for the stop.
    m_stopReason = QStringLiteral("pause");
    if (m_app.Debugger().CanStop()) {
        m_app.Debugger().Stop();
    } else {
        // The run has been asked for and its start not yet confirmed: stop once it is.
        m_pauseWanted = true;
    }
    Reply(request);
}

void CDapAdapter::Next(const QJsonObject& request)
{
    Step(request, m_app.Debugger().CanStepOver(), &CDebugger::StepOver);
}

void CDapAdapter::StepIn(const QJsonObject& request)
{
    Step(request, m_app.Debugger().CanStepInto(), &CDebugger::StepInto);
}

// next and stepIn: a source line, or one instruction at instruction granularity.
void CDapAdapter::Step(const QJsonObject& request, bool allowed, void (CDebugger::*lineStep)())
{
    CDebugger& debugger = m_app.Debugger();
    // Checked before Resume, so a refused step leaves the state, the stop reason and the nodes as
    // they were. The check made for the line step also covers the instruction step.
    if (!allowed) {
        Fail(request, QStringLiteral("the debugger cannot step now"));
        return;
    }
    Resume(QStringLiteral("step"));
    if (InstructionGranularity(request)) {
        debugger.Stepi();
    } else {
        (debugger.*lineStep)();
    }
    Reply(request);
}

void CDapAdapter::StepOut(const QJsonObject& request)
{
    FindCaller([this, request](std::optional<CallSite> caller) {
        if (!caller) {
            Fail(request, QStringLiteral("the return address is not known here: the stack does "
                                         "not show a call of this function on its top"));
            return;
        }
        CCommandSequencer& sequencer = m_app.Sequencer();
        // The breakpoint is queued and its removal registered before the target continues, so both
        // are in place when the next stop comes.
        sequencer.QueueCommand(SetTemporaryBreak(caller->returnAddress));
        sequencer.SetAfterStopCommand(ClearTemporaryBreak(caller->returnAddress));
        Resume(QStringLiteral("step"));
        m_app.Debugger().Continue();
        Reply(request);
    });
}

// The two bytes on top of the stack are a return address when the instruction before it calls
// the function holding the program counter: then nothing else lies on the stack above them.
void CDapAdapter::FindCaller(std::function<void(std::optional<CallSite>)> then)
{
    const int pc = m_app.Debugger().State().programCounter.load();
    QString function;
    const int64_t start =
        m_app.DebugInfo().Cdb().CdbFunctionAt(static_cast<uint32_t>(pc), function);
    const int sp = m_app.Views().Registers().Sfr().StackPointer();
    // Without a known function there is no start to compare a call with, and with a stack pointer
    // of 0 there are no two bytes to read.
    if (start < 0 || sp < 1) {
        then(std::nullopt);
        return;
    }
    ReadTarget('I', sp - 1, 2, [this, start, then](const QByteArray& bytes) {
        // The 8051 stack grows upwards and a call pushes the low byte first, so the high byte lies
        // at SP. With 0x34 at SP - 1 and 0x12 at SP the address is 0x1234.
        const int address = (static_cast<uint8_t>(bytes[1]) << 8) | static_cast<uint8_t>(bytes[0]);
        const CLineTable& lines = m_app.DebugInfo().Lines();
        const int lcall = lines.CodeByte(address - 3);
        // LCALL is three bytes: the opcode, then the target's high and low byte. A byte missing
        // from the table is negative and makes the target negative, which never equals start.
        const int lcallTarget = (lines.CodeByte(address - 2) << 8) | lines.CodeByte(address - 1);
        const int acall = lines.CodeByte(address - 2);
        // ACALL is two bytes and stays within a 2 KB page: the top five bits come from the return
        // address, the next three from the opcode's upper bits. With return address 0x1234, opcode
        // 0x71 and second byte 0x20 the target is 0x1320.
        const int acallTarget =
            (address & 0xF800) | ((acall >> 5) << 8) | lines.CodeByte(address - 1);
        if (lcall == kLcall && lcallTarget == start) {
            then(CallSite{address - 3, address});
        } else if (acall >= 0 && (acall & 0x1F) == 0x11 && acallTarget == start) {
            then(CallSite{address - 2, address});
        } else {
            // Only direct calls are recognised. A function entered through a pointer, or one that
            // has pushed something since its entry, normally ends here, and StepOut then fails
            // without running the target.
            then(std::nullopt);
        }
    });
}
