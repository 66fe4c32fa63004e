/*
 * Prepares a debug session for the adapter's benchmarks and brings it to a known stop. A project
 * and an options file are written to disk, the simulator's port is handed to the adapter in the
 * launch request, and a breakpoint is run to. The caller owns `line` and `client`, which carry the
 * live session after the return.
 */
#include "DapBenchSession.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <cstdio>

namespace DapBench {

namespace {

bool WriteProject(const QString& project, const QString& system)
{
    // QFile creates files but not directories, so both paths must exist before the opens below.
    QDir().mkpath(project);
    QDir().mkpath(system);
    QFile::copy(KORVAN_FIXTURES "/debug/session.c", project + "session.c");
    QFile demo(KORVAN_SAMPLES "/demo/demo.tvp");
    QFile workspace(project + "session.tvp");
    QFile options(system + "/option.ini");
    if (!demo.open(QIODevice::ReadOnly) || !workspace.open(QIODevice::WriteOnly) ||
        !options.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The demo workspace serves as the template: its entry `1=main.c` becomes `1=session.c`, so
    // the launch builds the copied source.
    workspace.write(demo.readAll().replace("1=main.c", "1=session.c"));
    options.write(QStringLiteral("[Option]\r\nBAUDRATE=%1\r\nCLOCKFINAL=0100E1C5C7\r\n"
                                 "EMULROM=0\r\nEMULRAM=0\r\nEMULCLOCK=0\r\nEMULRESET=0\r\n")
                      .arg(StepBench::kBaud)
                      .toLatin1());
    return true;
}

}  // namespace

QString LaunchToCallLine(const char* program, StepBench::CSimulatorLine& line,
                         DapTest::CDapClient& client, bool counted)
{
    // This path ends in a slash because file names are appended to it directly; `system` has none.
    const QString project = line.Path("session/");
    const QString system = line.Path("system");
    // The chip of the workspace: the register reply then has the length a session really reads.
    const QString port = line.Start(program, {"--device", "DO80Z520"}, counted);
    if (port.isEmpty() || !WriteProject(project, system)) {
        std::fprintf(stderr, "%s: cannot set up the project\n", program);
        return {};
    }
    const int callLine = StepBench::CallLine();
    // The `||` chain stops at the first failure, so `launch` is sent only after a successful
    // `initialize`.
    if (!client.Start({"--dap"}, system) ||
        !client.Request("initialize").value("success").toBool() ||
        !client
             .Request("launch",
                      {{"workspace", project + "session.tvp"}, {"port", port}, {"build", true}},
                      120000)
             .value("success")
             .toBool()) {
        std::fprintf(stderr, "%s: the launch failed\n%s", program, qPrintable(client.Output()));
        return {};
    }
    // The breakpoint must be set before `configurationDone`, which ends the configuration phase.
    client.Request("setBreakpoints",
                   {{"source", QJsonObject{{"path", project + "session.c"}}},
                    {"breakpoints", QJsonArray{QJsonObject{{"line", callLine}}}}});
    client.Request("configurationDone");
    // A stop on another line also counts as failure, since callers measure from the call line.
    if (!WaitStopped(client) || StopLine(client) != callLine) {
        std::fprintf(stderr, "%s: the first stop did not come\n%s", program,
                     qPrintable(client.Output()));
        return {};
    }
    return project + "session.c";
}

bool WaitStopped(DapTest::CDapClient& client)
{
    return !client.Event("stopped", 20000).isEmpty();
}

int StopLine(DapTest::CDapClient& client)
{
    // Absent JSON values turn into empty ones along the chain, so a reply without frames gives 0.
    return client.Request("stackTrace", {{"threadId", 1}})
        .value("body")
        .toObject()
        .value("stackFrames")
        .toArray()
        .at(0)
        .toObject()
        .value("line")
        .toInt();
}

}  // namespace DapBench
