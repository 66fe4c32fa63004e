// `next` over a line with a call through `brisolt --dap`, from the request to the `stopped`
// event, against rariro-sim at 57600 baud, divided by the wire time of the bytes exchanged (ten
// bit times per byte, both directions: the conversation never overlaps them), so 1.0 is an
// adapter and a link that add nothing to the line. The bytes are counted in a first session whose
// line runs through a relay here; the steps are timed in a second one on the simulator's own line
// (the frames of a step are the same each time; the relay's hop would only add its own delay).
// Options: --steps N (default 20).
#include "DapClient.h"
#include "support/debug/SessionProgram.h"
#include "support/link/CCountingRelay.h"
#include "support/link/SimulatorProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBaud = 57600;

struct Result {
    bool ok = false;
    int steps = 0;
    double stepMs = 0;  // per step
    double wireMs = 0;  // per step
};

int TopLine(DapTest::CDapClient& client)
{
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

bool Stopped(DapTest::CDapClient& client)
{
    return !client.Event("stopped", 20000).isEmpty();
}

Result Measure(int steps, bool counted)
{
    Result r;
    QTemporaryDir dir;
    const QString project = dir.filePath("session/");
    const QString system = dir.filePath("system");
    QDir().mkpath(project);
    QDir().mkpath(system);
    LinkTest::CSimulatorProcess simulator;
    LinkTest::CCountingRelay relay;
    // The chip of the workspace: the register reply then has the length a session really reads.
    if (!simulator.Start({"--device", "DO80Z520", "--baud", QString::number(kBaud)})) {
        std::fprintf(stderr, "dap_next_bench: %s\n", qPrintable(simulator.Output()));
        return r;
    }
    const QString port =
        counted ? relay.Start(simulator.LinkPath(), dir.filePath("relay")) : simulator.LinkPath();
    QFile::copy(KORVAN_FIXTURES "/debug/session.c", project + "session.c");
    QFile demo(KORVAN_SAMPLES "/demo/demo.tvp");
    QFile workspace(project + "session.tvp");
    QFile options(system + "/option.ini");
    if (port.isEmpty() || !demo.open(QIODevice::ReadOnly) ||
        !workspace.open(QIODevice::WriteOnly) || !options.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "dap_next_bench: cannot set up the relay or the project\n");
        return r;
    }
    workspace.write(demo.readAll().replace("1=main.c", "1=session.c"));
    workspace.close();
    options.write("[Option]\r\nBAUDRATE=57600\r\nCLOCKFINAL=0100E1C5C7\r\nEMULROM=0\r\n"
                  "EMULRAM=0\r\nEMULCLOCK=0\r\nEMULRESET=0\r\n");
    options.close();

    DapTest::CDapClient client;
    const int callLine = DebugTest::SessionLine("/* call line */");
    const int afterLine = DebugTest::SessionLine("/* after call */");
    if (!client.Start({"--dap"}, system) ||
        !client.Request("initialize").value("success").toBool() ||
        !client
             .Request("launch",
                      {{"workspace", project + "session.tvp"}, {"port", port}, {"build", true}},
                      120000)
             .value("success")
             .toBool()) {
        std::fprintf(stderr, "dap_next_bench: the launch failed\n%s", qPrintable(client.Output()));
        return r;
    }
    client.Request("setBreakpoints",
                   {{"source", QJsonObject{{"path", project + "session.c"}}},
                    {"breakpoints", QJsonArray{QJsonObject{{"line", callLine}}}}});
    client.Request("configurationDone");
    if (!Stopped(client) || TopLine(client) != callLine) {
        std::fprintf(stderr, "dap_next_bench: the first stop did not come\n%s",
                     qPrintable(client.Output()));
        return r;
    }
    double totalMs = 0;
    long bytes = 0;
    for (int i = 0; i < steps; ++i) {
        relay.ResetCount();
        QElapsedTimer clock;
        clock.start();
        client.Send("next", {{"threadId", 1}});
        if (!Stopped(client)) {
            std::fprintf(stderr, "dap_next_bench: step %d did not stop\n", i);
            return r;
        }
        totalMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        bytes += relay.Bytes();
        if (TopLine(client) != afterLine) {
            std::fprintf(stderr, "dap_next_bench: step %d did not stop on the next line\n", i);
            return r;
        }
        client.Request("continue", {{"threadId", 1}});  // round the loop to the call again
        if (!Stopped(client)) {
            return r;
        }
    }
    client.Request("disconnect");
    client.Finish();
    r.ok = true;
    r.steps = steps;
    r.stepMs = totalMs / steps;
    r.wireMs = static_cast<double>(bytes) * 10.0 * 1000.0 / kBaud / steps;
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    int steps = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--steps") == 0) {
            steps = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Result result;
    benchmark::RegisterBenchmark("dap_next/rariro_sim_baud_57600",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         result = Measure(steps, true);
                                         const Result timed = Measure(steps, false);
                                         result.ok = result.ok && timed.ok;
                                         result.stepMs = timed.stepMs;
                                         if (!result.ok) {
                                             state.SkipWithError("the steps failed");
                                             return;
                                         }
                                         state.SetIterationTime(result.stepMs / 1000.0);
                                     }
                                     state.counters["ms_per_next"] = result.stepMs;
                                     state.counters["wire_ms_per_next"] = result.wireMs;
                                 })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!result.ok) {
        return 1;
    }
    std::printf("%d steps: %.1f ms per next, wire %.1f ms\n", result.steps, result.stepMs,
                result.wireMs);
    std::printf("RESULT dap_next_wire_ratio %.3f x\n", result.stepMs / result.wireMs);
    return 0;
}
