/*
 * Times steps over a call in a debug session and sets the time against what the exchanged bytes
 * need on the serial line. Run registers one benchmark whose iteration calls MeasureAll; that
 * opens sessions through the caller's Benchmark and passes them to TimeSteps, which repeats the
 * step and averages. The Figures come back to Run through a captured reference and are printed
 * after the benchmark library shuts down. A failed step leaves ok false, and Run then returns 1
 * without a RESULT line.
 */
#include "support/StepBench.h"

#include "debug/CDebugViews.h"
#include "support/debug/SessionProgram.h"
#include "workspace/CProjectFile.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string>

namespace StepBench {

namespace {

// Per step.
struct Figures {
    bool ok = false;
    double stepMs = 0;
    double bytes = 0;
    // Negative when there is no frame count; Run then leaves out the round trips.
    double framesSent = -1;
    // Ten bit times a byte, both directions added: the conversation never overlaps them.
    double WireMs() const { return bytes * 10.0 * 1000.0 / kBaud; }
};

// The session must already stand on the call line, since each pass begins with a step. A failure
// returns with ok still false and the averages unset.
Figures TimeSteps(const Benchmark& bench, IStepSession& session, int steps)
{
    Figures f;
    double totalMs = 0;
    Traffic total{0, 0};
    for (int i = 0; i < steps; ++i) {
        // Drops the traffic of the previous run back to the call line, so that only the step is
        // counted.
        session.ResetTraffic();
        QElapsedTimer clock;
        clock.start();
        if (!session.StepOver()) {
            std::fprintf(stderr, "%s: step %d did not stop\n", bench.program, i);
            return f;
        }
        // Clock and traffic are both read before RunToCallLine, which keeps the way back out of
        // the figures.
        totalMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const Traffic traffic = session.CountedTraffic();
        total.bytes += traffic.bytes;
        total.framesSent = traffic.framesSent < 0 ? -1 : total.framesSent + traffic.framesSent;
        // A stop elsewhere, such as inside the called function, would be a different operation
        // with a different cost.
        if (session.StopLine() != LineAfterCall()) {
            std::fprintf(stderr, "%s: step %d did not stop on the next line\n", bench.program, i);
            return f;
        }
        // Also done after the last step, so the program must reach the call line again once for
        // each step.
        if (!session.RunToCallLine()) {
            std::fprintf(stderr, "%s: after step %d the call line was not reached again\n",
                         bench.program, i);
            return f;
        }
    }
    session.Finish();
    f.ok = true;
    f.stepMs = totalMs / steps;
    f.bytes = static_cast<double>(total.bytes) / steps;
    f.framesSent = total.framesSent < 0 ? -1 : static_cast<double>(total.framesSent) / steps;
    return f;
}

Figures Measure(const Benchmark& bench, int steps, bool counted)
{
    const std::unique_ptr<IStepSession> session = bench.open(counted);
    return session ? TimeSteps(bench, *session, steps) : Figures{};
}

// Without countsWhileTimed, bytes and frames come from a counted session and the time from a
// second, uncounted one, so counting cannot slow the timed steps. Both must succeed.
Figures MeasureAll(const Benchmark& bench, int steps)
{
    if (bench.countsWhileTimed) {
        return Measure(bench, steps, true);
    }
    Figures counted = Measure(bench, steps, true);
    if (!counted.ok) {
        return counted;
    }
    const Figures timed = Measure(bench, steps, false);
    counted.ok = timed.ok;
    counted.stepMs = timed.stepMs;
    return counted;
}

int StepsOption(int argc, char** argv)
{
    int steps = 20;
    // The bound ignores a trailing --steps without a value. A repeated option takes the last
    // value, and zero, negative or non-numeric text gives 1 step.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--steps") == 0) {
            steps = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    return steps;
}

}  // namespace

// Returns the port to open, or an empty string on failure. The simulator starts first because the
// relay is given its link path.
QString CSimulatorLine::Start(const char* program, const QStringList& arguments, bool counted)
{
    if (!m_simulator.Start(arguments + QStringList{"--baud", QString::number(kBaud)})) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(m_simulator.Output()));
        return {};
    }
    const QString port =
        counted ? m_relay.Start(m_simulator.LinkPath(), Path("relay")) : m_simulator.LinkPath();
    if (port.isEmpty()) {
        std::fprintf(stderr, "%s: cannot set up the relay\n", program);
    }
    return port;
}

int CallLine()
{
    return DebugTest::SessionLine(QStringLiteral("/* call line */"));
}

int LineAfterCall()
{
    return DebugTest::SessionLine(QStringLiteral("/* after call */"));
}

void ShowWatchedData(CDebugViews& views, CProjectFile& project)
{
    // Code memory is read from the image, not the line, so the memory window shows internal RAM.
    views.Memory().SelectSpace(IMemoryWindow::Internal);
    views.Memory().SetAddressText(QStringLiteral("0x0"));
    // A plain variable, a structure member, a member through a pointer and an array element.
    for (const char* watch : {"counter", "spot.x", "cursor->tag", "table[3]"}) {
        project.AddWatchExpression(QString::fromLatin1(watch));
    }
}

int Run(int& argc, char** argv, const Benchmark& bench)
{
    const int steps = StepsOption(argc, argv);
    benchmark::Initialize(&argc, argv);
    Figures result;
    const std::string word = bench.stepWord;
    benchmark::RegisterBenchmark(bench.name,
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         result = MeasureAll(bench, steps);
                                         if (!result.ok) {
                                             state.SkipWithError("the steps failed");
                                             return;
                                         }
                                         state.SetIterationTime(result.stepMs / 1000.0);
                                     }
                                     state.counters["ms_per_" + word] = result.stepMs;
                                     state.counters["wire_ms_per_" + word] = result.WireMs();
                                     state.counters["bytes_per_" + word] = result.bytes;
                                     if (result.framesSent >= 0) {
                                         state.counters["round_trips"] = result.framesSent;
                                     }
                                 })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Also taken when a benchmark filter keeps the case from running, as result is then still the
    // default.
    if (!result.ok) {
        return 1;
    }
    std::printf("%d steps: %.1f ms per %s, wire %.1f ms (%.0f bytes", steps, result.stepMs,
                bench.stepWord, result.WireMs(), result.bytes);
    if (result.framesSent >= 0) {
        std::printf(", %.1f round trips", result.framesSent);
    }
    std::printf(")\n");
    // The bytes beside the ratio: "stepover_wire_ratio" gives "stepover_bytes".
    std::string bytesName = bench.result;
    const std::size_t suffix = bytesName.rfind("_wire_ratio");
    if (suffix != std::string::npos) {
        std::printf("RESULT %s_bytes %.0f bytes\n", bytesName.substr(0, suffix).c_str(),
                    result.bytes);
    }
    // A step of 30 ms whose bytes take 20 ms on the wire gives 1.500.
    std::printf("RESULT %s %.3f x\n", bench.result, result.stepMs / result.WireMs());
    return 0;
}

}  // namespace StepBench
