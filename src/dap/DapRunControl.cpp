// Breakpoints, running and stepping.
#include "dap/CDapAdapter.h"

#include "dap/DapMessages.h"
#include "debuginfo/CDebugInfo.h"
#include "devices/DeviceTable.h"
#include "host/AtomicFile.h"
#include "ide/CBrisoltApp.h"
#include "link/BreakpointLine.h"
#include "link/CCommandSequencer.h"

#include <QFileInfo>

namespace {

constexpr int kLcall = 0x12;

QString SetTemporaryBreak(int address)
{
    return QString::asprintf("protocol Z0,%4.4X \r\n", static_cast<unsigned>(address));
}

QString ClearTemporaryBreak(int address)
{
    return QString::asprintf("protocol z0,%4.4X \r\n", static_cast<unsigned>(address));
}

bool InstructionGranularity(const QJsonObject& request)
{
    return request.value("arguments").toObject().value("granularity").toString() == u"instruction";
}

// The number of lines of a source file (a last line without a line end counts); 0 when the
// file cannot be read.
int LineCountOf(const QString& path)
{
    QByteArray text;
    QString error;
    if (Host::ReadRegularFile(path, &text, &error) != Host::ReadOutcome::Read) {
        return 0;
    }
    return static_cast<int>(text.count('\n')) + (text.isEmpty() || text.endsWith('\n') ? 0 : 1);
}

}  // namespace

// ---- breakpoints ----

QJsonObject CDapAdapter::CheckedBreakpoint(const QString& path, int line, bool accepted,
                                           const QString& refusal)
{
    QJsonObject breakpoint{{"line", line},
                           {"source", QJsonObject{{"path", m_program.ToClient(path)}}}};
    if (!accepted) {
        breakpoint.insert("verified", false);
        breakpoint.insert("message", refusal);
        return breakpoint;
    }
    int& id = m_breakpointIds[path][line];
    if (id == 0) {
        id = m_nextBreakpointId++;
    }
    breakpoint.insert("id", id);
    const CLineTable& lines = m_app.DebugInfo().Lines();
    if (lines.EntryCount() == 0) {
        breakpoint.insert("verified", false);
        breakpoint.insert("message", QStringLiteral("no line table loaded yet"));
        return breakpoint;
    }
    const int address = BreakpointAddress(path + u':' + QString::number(line), lines);
    if (address < 0) {
        breakpoint.insert("verified", false);
        breakpoint.insert("message", QStringLiteral("no code on this line or below it"));
        return breakpoint;
    }
    QString file;
    int exact = 0;
    const int codeLine = lines.FindLine(address, file, exact);
    breakpoint.insert("verified", true);
    breakpoint.insert("instructionReference", DapMessages::Address(address));
    if (codeLine > 0 && codeLine != line) {
        breakpoint.insert("message",
                          QStringLiteral("moved to line %1, the next with code").arg(codeLine));
    }
    return breakpoint;
}

void CDapAdapter::SetBreakpoints(const QJsonObject& request)
{
    const QJsonObject arguments = request.value("arguments").toObject();
    const QString given = arguments.value("source").toObject().value("path").toString();
    if (given.isEmpty()) {
        Fail(request, QStringLiteral("setBreakpoints needs source.path"));
        return;
    }
    CDebugger& debugger = m_app.Debugger();
    if (debugger.State().debugging && !debugger.State().Idle()) {
        Fail(request, CDebugger::kCannotBreakWhileRunning);
        return;
    }
    if (!m_app.Workspace().IsOpen()) {
        Fail(request, QStringLiteral("breakpoints need a launched program"));
        return;
    }
    const QString path = m_program.ToSession(QFileInfo(given).absoluteFilePath());
    CProjectFile& project = m_app.Workspace().Project();
    m_breakpointIds.erase(path);
    if (m_app.DebugInfo().Lines().EntryCount() == 0 && m_app.Workspace().IsOpen()) {
        // Verified against the line table of the program as built; the session reloads it.
        const CProjectRecord& main = m_app.Workspace().Main();
        DebugProject program;
        program.compilerStyle = m_app.Settings().m_CompilerStyle;
        program.directory = main.m_directory;
        program.name = main.m_name;
        program.hexFileName = main.m_hexFileName;
        program.sources = main.m_sources;
        m_app.DebugInfo().LoadDebugInfo(program);
    }
    const bool smallPage = IsSmallPage(m_app.Settings().m_Device);
    const QStringList others = project.BreakpointEntries();
    int count = static_cast<int>(std::count_if(others.begin(), others.end(), [&](const QString& e) {
        return !e.startsWith(path + u':');
    }));
    const int lastLine = LineCountOf(path);
    // The lines are decided first and stored in one rewrite of the workspace, the answers after.
    QList<int> accepted;
    QList<std::pair<int, QString>> answers;  // line, refusal (empty: accepted)
    for (const QJsonValue& value : arguments.value("breakpoints").toArray()) {
        const int line = value.toObject().value("line").toInt(0);
        QString refusal;
        if (line <= 0 || line > lastLine) {
            refusal = QStringLiteral("no such line");
        } else if (smallPage && count >= CDebugger::kSmallPageBreakpointLimit) {
            refusal = CDebugger::kTooManyBreakpoints;
        } else {
            accepted << line;
            ++count;
        }
        answers.append({line, refusal});
    }
    if (!project.SetBreakpointsOfFile(path, accepted)) {
        Fail(request, QStringLiteral("cannot write the breakpoints into ") +
                          m_app.Workspace().Main().WorkspaceFile());
        return;
    }
    QJsonArray result;
    for (const auto& [line, refusal] : answers) {
        result.append(CheckedBreakpoint(path, line, refusal.isEmpty(), refusal));
    }
    Reply(request, {{"breakpoints", result}});
}

void CDapAdapter::SetInstructionBreakpoints(const QJsonObject& request)
{
    m_instructionBreakpoints.clear();
    QJsonArray result;
    const CLineTable& lines = m_app.DebugInfo().Lines();
    for (const QJsonValue& value :
         request.value("arguments").toObject().value("breakpoints").toArray()) {
        const QJsonObject given = value.toObject();
        const int address =
            DapMessages::ParseAddress(given.value("instructionReference").toString()) +
            given.value("offset").toInt(0);
        const bool known = address >= 0 && lines.CodeByte(address) >= 0;
        QJsonObject breakpoint{{"verified", known}};
        if (known) {
            m_instructionBreakpoints[address] = m_nextBreakpointId;
            breakpoint.insert("id", m_nextBreakpointId++);
            breakpoint.insert("instructionReference", DapMessages::Address(address));
        } else {
            breakpoint.insert("message", QStringLiteral("no code at this address"));
        }
        result.append(breakpoint);
    }
    Reply(request, {{"breakpoints", result}});
}

// ---- running ----

void CDapAdapter::Resume(const QString& reason)
{
    m_running = true;
    m_stopReason = reason;
    m_nodes.clear();
}

void CDapAdapter::ContinueRequest(const QJsonObject& request)
{
    CCommandSequencer& sequencer = m_app.Sequencer();
    // Instruction breakpoints are set for this run and removed at its stop.
    bool first = true;
    for (const auto& [address, id] : m_instructionBreakpoints) {
        sequencer.QueueCommand(SetTemporaryBreak(address));
        if (first) {
            sequencer.SetAfterStopCommand(ClearTemporaryBreak(address));
        } else {
            sequencer.AddAfterStopCommand(ClearTemporaryBreak(address));
        }
        first = false;
    }
    Resume(QStringLiteral("breakpoint"));
    m_app.Debugger().GoOrStart();
    Reply(request, {{"allThreadsContinued", true}});
}

void CDapAdapter::Pause(const QJsonObject& request)
{
    if (!m_running) {
        Fail(request, QStringLiteral("the target is not running"));
        return;
    }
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
    if (start < 0 || sp < 1) {
        then(std::nullopt);
        return;
    }
    ReadTarget('I', sp - 1, 2, [this, start, then](const QByteArray& bytes) {
        const int address = (static_cast<uint8_t>(bytes[1]) << 8) | static_cast<uint8_t>(bytes[0]);
        const CLineTable& lines = m_app.DebugInfo().Lines();
        const int lcall = lines.CodeByte(address - 3);
        const int lcallTarget = (lines.CodeByte(address - 2) << 8) | lines.CodeByte(address - 1);
        const int acall = lines.CodeByte(address - 2);
        const int acallTarget =
            (address & 0xF800) | ((acall >> 5) << 8) | lines.CodeByte(address - 1);
        if (lcall == kLcall && lcallTarget == start) {
            then(CallSite{address - 3, address});
        } else if (acall >= 0 && (acall & 0x1F) == 0x11 && acallTarget == start) {
            then(CallSite{address - 2, address});
        } else {
            then(std::nullopt);
        }
    });
}
