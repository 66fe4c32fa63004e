// Step Over on a line with a call, from the command to the end of the refresh, with the watch,
// SFR, register, memory and disassembly windows all shown, against rariro-sim at 57600 baud.
// The time is divided by the wire time of every byte exchanged meanwhile (ten bit times each,
// both directions: the conversation never overlaps them), so 1.0 is a link that adds nothing to
// the line. Options: --steps N (default 20).
#include "support/debug/DebugStack.h"
#include "support/debug/SessionProgram.h"
#include "support/link/CCountingSerialDevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

using DebugTest::CDebugStack;

namespace {

constexpr int kBaud = 57600;

struct Result {
    bool ok = false;
    int steps = 0;
    double stepMs = 0;      // per step
    double wireMs = 0;      // per step
    double roundTrips = 0;  // per step
};

// Runs the event loop until the refresh of a stop has ended (or the limit passes).
bool WaitForRefreshEnd(CDebugStack& stack, QEventLoop& loop, int limitMs = 10000)
{
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    limit.start(limitMs);
    return loop.exec() == 0 && stack.WaitForStop(1000);
}

Result Measure(int steps)
{
    Result r;
    LinkTest::CCountingSerialDevice device;
    CDebugStack stack(CDebugStack::Windows::Models, device);
    const QString error = stack.OpenSessionWorkspace();
    if (!error.isEmpty() || !stack.StartSimulator({"--baud", QString::number(kBaud)})) {
        std::fprintf(stderr, "stepover_bench: %s%s\n", qPrintable(error),
                     qPrintable(stack.simulator.Output()));
        return r;
    }
    QEventLoop loop;
    stack.models.SetRedraw([&] { loop.exit(0); });
    stack.models.Memory().SelectSpace(IMemoryWindow::Internal);
    stack.models.Memory().SetAddressText(QStringLiteral("0x0"));
    for (const char* watch : {"counter", "spot.x", "cursor->tag", "table[3]"}) {
        stack.workspace.Project().AddWatchExpression(QString::fromLatin1(watch));
    }
    stack.ToggleBreakpointAt("/* call line */");
    stack.debugger.GoKey();
    if (!WaitForRefreshEnd(stack, loop)) {
        std::fprintf(stderr, "stepover_bench: the first stop did not come\n");
        return r;
    }
    double totalMs = 0;
    long bytes = 0;
    long frames = 0;
    for (int i = 0; i < steps; ++i) {
        device.ResetCounts();
        QElapsedTimer clock;
        clock.start();
        stack.debugger.StepOver();
        if (!WaitForRefreshEnd(stack, loop) ||
            stack.StopLine() != DebugTest::SessionLine("/* after call */")) {
            std::fprintf(stderr, "stepover_bench: step %d did not stop on the next line\n", i);
            return r;
        }
        totalMs += clock.nsecsElapsed() / 1e6;
        bytes += static_cast<long>(device.Bytes());
        frames += static_cast<long>(device.m_framesSent.load());
        stack.debugger.GoKey();  // round the loop to the call again
        if (!WaitForRefreshEnd(stack, loop)) {
            return r;
        }
    }
    r.ok = true;
    r.steps = steps;
    r.stepMs = totalMs / steps;
    r.wireMs = bytes * 10.0 * 1000.0 / kBaud / steps;
    r.roundTrips = static_cast<double>(frames) / steps;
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
    benchmark::RegisterBenchmark("stepover/rariro_sim_baud_57600",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         result = Measure(steps);
                                         if (!result.ok) {
                                             state.SkipWithError("the steps failed");
                                             return;
                                         }
                                         state.SetIterationTime(result.stepMs / 1000.0);
                                     }
                                     state.counters["ms_per_step"] = result.stepMs;
                                     state.counters["wire_ms_per_step"] = result.wireMs;
                                     state.counters["round_trips"] = result.roundTrips;
                                 })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!result.ok) {
        return 1;
    }
    std::printf("%d steps: %.1f ms per step, wire %.1f ms, %.1f round trips per step\n",
                result.steps, result.stepMs, result.wireMs, result.roundTrips);
    std::printf("RESULT stepover_wire_ratio %.3f x\n", result.stepMs / result.wireMs);
    return 0;
}
