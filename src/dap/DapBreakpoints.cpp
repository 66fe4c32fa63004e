// The client's breakpoints: on source lines (the workspace's), on functions and instructions
// (the adapter's own addresses), on data (the emulator's hardware breakpoints), with their
// conditions, hit counts and log messages.
#include "dap/CDapAdapter.h"

#include "dap/DapMessages.h"
#include "debug/CDebugger.h"
#include "debug/CHwBreakpointDialog.h"
#include "debuginfo/CDebugInfo.h"
#include "devices/DeviceTable.h"
#include "host/AtomicFile.h"
#include "ide/CBrisoltApp.h"
#include "link/BreakpointLine.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The number of lines of a source file (a last line without a line end counts); 0 when the
// file cannot be read.
int LineCountOf(const QString& path)
{
    // "a\nb" has one line end and an unfinished last line, so 1 + 1 = 2; "a\nb\n" gives 2 + 0 = 2.
    QByteArray text;
    QString error;
    if (Host::ReadRegularFile(path, &text, &error) != Host::ReadOutcome::Read) {
        return 0;
    }
    return static_cast<int>(text.count('\n')) + (text.isEmpty() || text.endsWith('\n') ? 0 : 1);
}

// "idata:0x30" or "xdata:0x0100": the data breakpoints' ids, as memory references write them.
QString DataId(char space, int address)
{
    // SetDataBreakpoints takes this text apart again at the first colon, so the two prefixes must
    // match the names it compares with.
    return (space == 'I' ? QStringLiteral("idata:") : QStringLiteral("xdata:")) +
           DapMessages::Address(address);
}

// The form an entry has in the workspace's list of hardware breakpoints: 'X' and 0x100 give
// "[XDATA]0x100". SetDataBreakpoints later removes its entries by equal text, so it keeps the
// strings made here.
QString HardwareEntry(char space, int address)
{
    return (space == 'I' ? QStringLiteral("[IDATA]") : QStringLiteral("[XDATA]")) +
           QString::asprintf("0x%x", static_cast<unsigned>(address));
}

// Where a function's code reaches its first source line: its entry may save registers before
// any line starts, and a stop there would only be stepped on to that line. -1 when the debug
// information knows no function of that name.
int FunctionBodyAddress(const CCdbReader& cdb, const QString& name)
{
    // The type must begin with "DF", so a global variable of the same name is not taken for a
    // function.
    const auto isFunction = [&name](const CdbRecord& r) {
        return r.RecordType == 'S' && r.RecordSpec == 'G' && r.Name == name &&
               qstrncmp(r.dcl_type, "DF", 2) == 0;
    };
    if (std::none_of(cdb.Table().begin(), cdb.Table().end(), isFunction)) {
        return -1;
    }
    int64_t start = -1;
    for (const CdbRecord& record : cdb.Table()) {
        if (record.RecordType == 'L' && record.RecordSpec == 'G' && record.Name == name) {
            start = record.Address;
            break;
        }
    }
    const int64_t end = cdb.CdbFunctionEnd(name);
    int64_t body = -1;
    // Takes the lowest line record from start to end, whatever the order of the table. With start
    // 0x100, end 0x140 and line records at 0x0F0, 0x110 and 0x106, the body is 0x106. A negative
    // end sets no upper limit. Without a matching line record the result is start itself, which is
    // still -1 when the function has no address record.
    for (const CdbRecord& record : cdb.Table()) {
        if (start >= 0 && record.IsLineRecord() && record.Address >= start &&
            (end < 0 || record.Address <= end) && (body < 0 || record.Address < body)) {
            body = record.Address;
        }
    }
    return static_cast<int>(body >= 0 ? body : start);
}

}  // namespace

// Loads the debug information of the open workspace when the line table is empty, and tells
// whether there are lines to place breakpoints on. A table that already has entries is used as it
// is.
bool CDapAdapter::EnsureLineTable()
{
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
    return m_app.DebugInfo().Lines().EntryCount() > 0;
}

// Reads the condition, hit count and log message into the breakpoint. On false, why holds the
// reason and the breakpoint may be half filled, so callers must not add it to their set. On
// success why is left alone, which SetInstructionBreakpoints relies on: it passes its still empty
// why to Answer as "no refusal".
bool CDapAdapter::TakeOptions(const QJsonObject& given, DapBreakpoint& breakpoint, QString* why)
{
    const QString condition = given.value("condition").toString().trimmed();
    if (!condition.isEmpty()) {
        QString error;
        breakpoint.condition = DapConditions::ParseCondition(condition, &error);
        if (!breakpoint.condition) {
            *why = QStringLiteral("the condition cannot be read: ") + error;
            return false;
        }
    }
    // Blank text counts as no hit count; anything else has to pass IsHitCondition, so a stored hit
    // condition is either empty or well formed.
    breakpoint.hitCondition = given.value("hitCondition").toString().trimmed();
    if (!breakpoint.hitCondition.isEmpty() &&
        !DapConditions::IsHitCondition(breakpoint.hitCondition)) {
        *why = QStringLiteral("a hit count is a number, optionally after ==, >=, >, <=, < or %");
        return false;
    }
    breakpoint.logMessage = given.value("logMessage").toString();
    return true;
}

// An empty refusal means the breakpoint is verified. The path goes out as the user's file, not as
// the link in the temporary directory.
QJsonObject CDapAdapter::Answer(const DapBreakpoint& breakpoint, const QString& refusal)
{
    QJsonObject answer{{"id", breakpoint.id}, {"verified", refusal.isEmpty()}};
    if (!refusal.isEmpty()) {
        answer.insert("message", refusal);
    }
    if (!breakpoint.path.isEmpty()) {
        answer.insert("source", QJsonObject{{"path", m_program.ToClient(breakpoint.path)}});
    }
    if (breakpoint.line > 0) {
        answer.insert("line", breakpoint.line);
    }
    // A refused breakpoint may still have the address -1, and a data breakpoint's address is not
    // code, so neither gets an instruction reference.
    if (refusal.isEmpty() && breakpoint.kind != DapBreakpoint::Data) {
        answer.insert("instructionReference", DapMessages::Address(breakpoint.address));
    }
    return answer;
}

// One breakpoint of a setBreakpoints request: placed on the line itself when it has code, else
// on the next line with code, and answered with the line it is on.
QJsonObject CDapAdapter::SourceBreakpoint(const QString& path, const QJsonObject& given,
                                          bool allowed, const QString& refusal,
                                          std::vector<DapBreakpoint>& set)
{
    const int line = given.value("line").toInt(0);
    DapBreakpoint breakpoint;
    breakpoint.kind = DapBreakpoint::Source;
    breakpoint.id = m_breakpoints.IdFor(DapBreakpoint::Source, path + u':' + QString::number(line));
    breakpoint.path = path;
    breakpoint.line = line;
    if (line <= 0) {
        return Answer(breakpoint, QStringLiteral("no such line"));
    }
    // SetBreakpoints decides this, since the small page limit depends on the breakpoints of the
    // other files and on those accepted earlier in the request.
    if (!allowed) {
        return Answer(breakpoint, refusal);
    }
    QString why;
    if (!TakeOptions(given, breakpoint, &why)) {
        return Answer(breakpoint, why);
    }
    if (!EnsureLineTable()) {
        return Answer(breakpoint, QStringLiteral("no line table loaded yet"));
    }
    const BreakpointPlace place =
        FindBreakpointPlace(path + u':' + QString::number(line), m_app.DebugInfo().Lines());
    if (place.address < 0) {
        return Answer(breakpoint, QStringLiteral("no code on this line or below it"));
    }
    breakpoint.address = place.address;
    breakpoint.line = place.line;
    // Reached just when the breakpoint has an address. SetBreakpoints sees from the growth of the
    // set that this one was placed.
    set.push_back(breakpoint);
    return Answer(breakpoint);
}

// Replaces the breakpoints of one file: each line asked for is checked and placed, the resulting
// lines are written into the workspace, and then the adapter's own list follows. The answers keep
// the order of the request, refused ones included, because the client matches them by position.
void CDapAdapter::SetBreakpoints(const QJsonObject& request)
{
    const QJsonObject arguments = request.value("arguments").toObject();
    const QString given = arguments.value("source").toObject().value("path").toString();
    if (given.isEmpty()) {
        Fail(request, QStringLiteral("setBreakpoints needs source.path"));
        return;
    }
    if (!m_app.Workspace().IsOpen()) {
        Fail(request, QStringLiteral("breakpoints need a launched program"));
        return;
    }
    // The workspace knows a launched program's sources by their links, so the client's path is
    // translated before it is compared, stored or used in a key.
    const QString path = m_program.ToSession(QFileInfo(given).absoluteFilePath());
    CProjectFile& project = m_app.Workspace().Project();
    const bool smallPage = IsSmallPage(m_app.Settings().m_Device);
    const QStringList others = project.BreakpointEntries();
    // Starts from the breakpoints of other files, as this file's old ones are about to be
    // replaced. With 5 stored in all, 2 of them in this file, the count starts at 3 and grows with
    // each line allowed below.
    int count = static_cast<int>(std::count_if(others.begin(), others.end(), [&](const QString& e) {
        return !e.startsWith(path + u':');
    }));
    const int lastLine = LineCountOf(path);
    QJsonArray result;
    std::vector<DapBreakpoint> set;
    // The file's breakpoints are stored in one rewrite of the workspace, whatever their number.
    QList<int> stored;
    for (const QJsonValue& value : arguments.value("breakpoints").toArray()) {
        const int line = value.toObject().value("line").toInt(0);
        const bool exists = line > 0 && line <= lastLine;
        // The limit holds for devices with a small page and is checked before the count grows, so
        // the lines that come first in the request get the places left.
        const bool allowed = exists && !m_noDebug &&
                             (!smallPage || count < CDebugger::kSmallPageBreakpointLimit);
        const QString refusal = !exists    ? QStringLiteral("no such line")
                                : m_noDebug ? QStringLiteral("the program runs without debugging")
                                            : CDebugger::kTooManyBreakpoints;
        // Compared with the size after the call, this tells whether SourceBreakpoint placed the
        // line.
        const size_t placed = set.size();
        result.append(SourceBreakpoint(path, value.toObject(), allowed, refusal, set));
        if (allowed) {
            // Kept on the line it was placed on; a line not placed yet (no line table before the
            // first build) is kept as asked, for the session to place.
            stored << (set.size() > placed ? set.back().line : line);
            ++count;
        }
    }
    // Written before Replace, so that when the write fails the adapter still holds its former
    // breakpoints and the request is answered with the failure alone.
    if (!project.SetBreakpointsOfFile(path, stored)) {
        Fail(request, QStringLiteral("cannot write the breakpoints into ") +
                          m_app.Workspace().Main().WorkspaceFile());
        return;
    }
    m_breakpoints.Replace(DapBreakpoint::Source, path, std::move(set));
    Reply(request, {{"breakpoints", result}});
    // Comes after the reply, so the client has its answer before the target is stopped or the
    // notice is sent.
    ApplyWhileRunning();
}

void CDapAdapter::SetFunctionBreakpoints(const QJsonObject& request)
{
    // Called for its loading: the result is not needed, because without debug information the
    // lookup below finds no function and refuses each name.
    EnsureLineTable();
    const CCdbReader& cdb = m_app.DebugInfo().Cdb();
    const CLineTable& lines = m_app.DebugInfo().Lines();
    QJsonArray result;
    std::vector<DapBreakpoint> set;
    for (const QJsonValue& value :
         request.value("arguments").toObject().value("breakpoints").toArray()) {
        const QJsonObject given = value.toObject();
        const QString name = given.value("name").toString().trimmed();
        DapBreakpoint breakpoint;
        breakpoint.kind = DapBreakpoint::Function;
        breakpoint.id = m_breakpoints.IdFor(DapBreakpoint::Function, name);
        breakpoint.address = FunctionBodyAddress(cdb, name);
        QString why;
        if (breakpoint.address < 0) {
            result.append(Answer(breakpoint, QStringLiteral("no function %1 in the debug "
                                                            "information")
                                                 .arg(name)));
            continue;
        }
        // m_noDebug is tested first, so TakeOptions does not run then and why stays empty; the
        // answer below chooses its text by the same test.
        if (m_noDebug || !TakeOptions(given, breakpoint, &why)) {
            result.append(
                Answer(breakpoint, m_noDebug ? QStringLiteral("the program runs without "
                                                              "debugging")
                                             : why));
            continue;
        }
        QString file;
        int exact = 0;
        // The line and file are for the client's display; the stop itself depends on the address
        // alone. They are filled in after the checks, so a refused function is answered without a
        // source place.
        breakpoint.line = lines.FindLine(breakpoint.address, file, exact);
        if (!file.isEmpty() && m_app.Workspace().IsOpen()) {
            breakpoint.path =
                QFileInfo(m_app.Workspace().Main().m_directory + file).absoluteFilePath();
        }
        set.push_back(breakpoint);
        result.append(Answer(breakpoint));
    }
    // Replace compares the path for source breakpoints alone, so the empty one here replaces the
    // function breakpoints of all files.
    m_breakpoints.Replace(DapBreakpoint::Function, {}, std::move(set));
    Reply(request, {{"breakpoints", result}});
    ApplyWhileRunning();
}

void CDapAdapter::SetInstructionBreakpoints(const QJsonObject& request)
{
    const CLineTable& lines = m_app.DebugInfo().Lines();
    QJsonArray result;
    std::vector<DapBreakpoint> set;
    for (const QJsonValue& value :
         request.value("arguments").toObject().value("breakpoints").toArray()) {
        const QJsonObject given = value.toObject();
        // The offset is added in bytes to the reference: a reference to 0x0100 with offset 3 means
        // 0x0103. The id is taken from the sum, so the same address reached through another
        // reference and offset keeps its id.
        const int address =
            DapMessages::ParseAddress(given.value("instructionReference").toString()) +
            given.value("offset").toInt(0);
        DapBreakpoint breakpoint;
        breakpoint.kind = DapBreakpoint::Instruction;
        breakpoint.id = m_breakpoints.IdFor(DapBreakpoint::Instruction, QString::number(address));
        breakpoint.address = address;
        QString why;
        // why stays empty in just one case, when the address has code and the options are
        // accepted. That is also the case in which the breakpoint joins the set, so the answer is
        // verified exactly for those added.
        if (address < 0 || lines.CodeByte(address) < 0) {
            why = QStringLiteral("no code at this address");
        } else if (TakeOptions(given, breakpoint, &why)) {
            set.push_back(breakpoint);
        }
        result.append(Answer(breakpoint, why));
    }
    m_breakpoints.Replace(DapBreakpoint::Instruction, {}, std::move(set));
    Reply(request, {{"breakpoints", result}});
    ApplyWhileRunning();
}

// A variable's first byte, watched for any read or write by the emulator's hardware breakpoint
// of its space; internal RAM only on devices whose emulator watches it.
void CDapAdapter::DataBreakpointInfo(const QJsonObject& request)
{
    const QString name = request.value("arguments").toObject().value("name").toString().trimmed();
    const SymbolInfo symbol = m_app.Views().Symbols().LookUp(name);
    // Areas 1 and 2 are handled as internal RAM and area 3 as external RAM; a symbol in another
    // area is refused below.
    const bool idata = symbol.area == 1 || symbol.area == 2;
    // Asked in the same way as in SetDataBreakpoints, so an internal RAM id offered here is not
    // refused there for its space while the device stays the same.
    const bool idataWatched =
        CHwBreakpointDialog(m_app.Workspace(), m_app.Settings().m_Device).IdataShown();
    QString refusal;
    if (!symbol.Found() || (!idata && symbol.area != 3)) {
        refusal = QStringLiteral("%1 is no variable in internal or external RAM").arg(name);
    } else if (idata && !idataWatched) {
        refusal = QStringLiteral("the emulator watches external RAM only with the device %1; "
                                 "%2 is in internal RAM")
                      .arg(m_app.Settings().m_Device, name);
    }
    if (!refusal.isEmpty()) {
        // A null dataId in a successful reply is how the protocol says that no data breakpoint is
        // possible; the description carries the reason to the user.
        Reply(request, {{"dataId", QJsonValue::Null}, {"description", refusal}});
        return;
    }
    const char space = idata ? 'I' : 'X';
    Reply(request,
          {{"dataId", DataId(space, symbol.address)},
           {"description", QStringLiteral("%1: any read or write of %2 (the emulator watches one "
                                          "byte per hardware breakpoint)")
                               .arg(name, DataId(space, symbol.address))},
           {"accessTypes", QJsonArray{"readWrite"}},
           {"canPersist", false}});
}

// Works on the workspace's own list of hardware breakpoints: takes out the entries of the previous
// request, then adds one for each data breakpoint accepted now. m_dataEntries remembers which
// entries came from the client.
void CDapAdapter::SetDataBreakpoints(const QJsonObject& request)
{
    const bool idataWatched =
        CHwBreakpointDialog(m_app.Workspace(), m_app.Settings().m_Device).IdataShown();
    QStringList& hardware = m_app.Workspace().HwBreakpoints();
    // One copy is removed per entry remembered, so hardware breakpoints from elsewhere stay. If
    // the list already held "[XDATA]0x100" when the client added the same, one of the two remains.
    for (const QString& entry : m_dataEntries) {
        hardware.removeOne(entry);
    }
    m_dataEntries.clear();
    QJsonArray result;
    std::vector<DapBreakpoint> set;
    for (const QJsonValue& value :
         request.value("arguments").toObject().value("breakpoints").toArray()) {
        const QJsonObject given = value.toObject();
        const QString dataId = given.value("dataId").toString();
        DapBreakpoint breakpoint;
        breakpoint.kind = DapBreakpoint::Data;
        breakpoint.id = m_breakpoints.IdFor(DapBreakpoint::Data, dataId);
        const QString space = dataId.section(u':', 0, 0);
        // Any other prefix gives 0, which the first check below refuses.
        breakpoint.space = space == u"idata" ? 'I' : space == u"xdata" ? 'X' : 0;
        breakpoint.address = DapMessages::ParseAddress(dataId.section(u':', 1));
        const QString access = given.value("accessType").toString(QStringLiteral("readWrite"));
        QString why;
        // Internal RAM ends at 0xFF and external RAM at 0xFFFF, so 0x100 is refused in idata and
        // accepted in xdata.
        if (breakpoint.space == 0 || breakpoint.address < 0 ||
            breakpoint.address > (breakpoint.space == 'I' ? 0xFF : 0xFFFF)) {
            why = QStringLiteral("no such data: %1").arg(dataId);
        } else if (breakpoint.space == 'I' && !idataWatched) {
            why = QStringLiteral("the emulator watches external RAM only with the device %1")
                      .arg(m_app.Settings().m_Device);
        } else if (access != u"readWrite") {
            why = QStringLiteral("the emulator stops on any access: use readWrite");
        } else if (m_noDebug) {
            why = QStringLiteral("the program runs without debugging");
        } else if (given.contains("condition") || given.contains("hitCondition")) {
            why = QStringLiteral("a data breakpoint takes no condition or hit count here");
        } else {
            // The same string goes into both lists, so that the next request can find and remove
            // it.
            const QString entry = HardwareEntry(breakpoint.space, breakpoint.address);
            hardware.append(entry);
            m_dataEntries.append(entry);
            set.push_back(breakpoint);
        }
        result.append(Answer(breakpoint, why));
    }
    m_breakpoints.Replace(DapBreakpoint::Data, {}, std::move(set));
    Reply(request, {{"breakpoints", result}});
    ApplyWhileRunning();
}

// Brings changed breakpoints to a target that is already running. Outside the running state there
// is nothing to do, as they are set for each run. A change that comes while m_reapplyStop is set
// adds no second stop.
void CDapAdapter::ApplyWhileRunning()
{
    if (m_state != State::Running || m_reapplyStop) {
        return;
    }
    CDebugger& debugger = m_app.Debugger();
    // The target is interrupted just when the stop reason stands at "breakpoint", no pause is
    // wanted and the debugger can stop. In other cases the run goes on and the client is told that
    // the change waits for the next one.
    if (m_stopReason == u"breakpoint" && !m_pauseWanted && debugger.CanStop()) {
        // Set before Stop(), so that the flag already stands if the stop is reported during the
        // call.
        m_reapplyStop = true;
        debugger.Stop();
        return;
    }
    Emit("output", {{"category", "console"},
                    {"output", QStringLiteral("The breakpoints changed while the target runs: "
                                              "they are set at its next run.\n")}});
}
