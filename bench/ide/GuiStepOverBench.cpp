// Step Over on a line with a call in Brisolt's whole window (offscreen), from the command to the
// end of the stop's refresh with every docking window shown, against rariro-sim at 57600 baud,
// divided by the wire time of the bytes exchanged (ten bit times per byte, both directions: the
// conversation never overlaps them), so 1.0 is a window and a link that add nothing to the line.
// The bytes are counted in a first session whose line runs through a relay; the steps are timed
// in a second one on the simulator's own line (the relay's hop would only add its own delay).
// Options: --steps N (default 20).
#include "devices/DeviceTable.h"
#include "ide/CBrisoltApp.h"
#include "ide/CommandIds.h"
#include "ide/gui/CBrisoltWindow.h"
#include "ide/gui/frame/CMainFrame.h"
#include "ide/gui/frame/CQtUserInterface.h"
#include "link/CCommandSequencer.h"
#include "support/debug/SessionProgram.h"
#include "support/link/CCountingRelay.h"
#include "support/link/SimulatorProcess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr int kBaud = 57600;

struct Result {
    bool ok = false;
    double stepMs = 0;  // per step
    double bytes = 0;   // per step
};

bool WaitUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

Result Measure(int steps, bool counted)
{
    Result r;
    QTemporaryDir dir;
    qputenv("KORVAN_SYSTEM_DIR", QFile::encodeName(dir.filePath("system/")));
    QDir().mkpath(dir.filePath("system"));
    LinkTest::CSimulatorProcess simulator;
    LinkTest::CCountingRelay relay;
    if (!simulator.Start({"--baud", QString::number(kBaud)})) {
        std::fprintf(stderr, "gui_stepover_bench: %s\n", qPrintable(simulator.Output()));
        return r;
    }
    const QString port =
        counted ? relay.Start(simulator.LinkPath(), dir.filePath("relay")) : simulator.LinkPath();

    CBrisoltWindow window;
    window.Ui().SetAnswerer([](const QString&, bool) { return true; });
    window.Start({});
    CBrisoltApp& app = window.App();
    const QString directory = dir.path() + "/";
    const QString source = directory + "session.c";
    if (port.isEmpty() ||
        app.Workspace().NewWorkspace("session", directory, false) !=
            CWorkspace::CreateResult::Created ||
        !DebugTest::BuildSessionProgram(directory).isEmpty()) {
        std::fprintf(stderr, "gui_stepover_bench: cannot set up the relay or the project\n");
        return r;
    }
    app.Workspace().AddFiles({source});
    CSettingsStore& settings = app.Settings();
    settings.m_COM = port;
    settings.m_BAUDRATE = QString::number(kBaud);
    settings.m_Device = kDo80z520DeviceOption;
    settings.m_CLOCKFINAL = "0100E1C5C7";
    settings.m_EMULROM = settings.m_EMULRAM = "0";
    settings.m_EMULCLOCK = settings.m_EMULRESET = "0";
    // The memory window on internal RAM (code memory is read from the image, not the line).
    app.Views().Memory().SelectSpace(IMemoryWindow::Internal);
    app.Views().Memory().SetAddressText(QStringLiteral("0x0"));
    for (const char* watch : {"counter", "spot.x", "cursor->tag", "table[3]"}) {
        app.Workspace().Project().AddWatchExpression(QString::fromLatin1(watch));
    }
    const int callLine = DebugTest::SessionLine("/* call line */");
    const int afterCall = DebugTest::SessionLine("/* after call */");
    app.Debugger().ToggleBreakpoint(source, callLine - 1);

    CCommandSequencer& sequencer = app.Sequencer();
    const auto stoppedOn = [&](int line) {
        return WaitUntil([&] {
            return window.Ui().DebugStatus() == "STOP" && app.Debugger().State().Idle() &&
                   sequencer.CurrentCommand().isEmpty() && sequencer.QueuedCommands().isEmpty() &&
                   app.Debugger().State().ExecutionLocation().lineIndex + 1 == line;
        });
    };
    app.Commands().Execute(CommandId::GoKey);
    if (!stoppedOn(callLine)) {
        std::fprintf(stderr, "gui_stepover_bench: the first stop did not come\n");
        return r;
    }
    double totalMs = 0;
    long bytes = 0;
    for (int i = 0; i < steps; ++i) {
        relay.ResetCount();
        QElapsedTimer clock;
        clock.start();
        app.Commands().Execute(CommandId::StepOver);
        if (!stoppedOn(afterCall)) {
            std::fprintf(stderr, "gui_stepover_bench: step %d did not stop on the next line\n", i);
            return r;
        }
        totalMs += clock.nsecsElapsed() / 1e6;
        bytes += relay.Bytes();
        app.Commands().Execute(CommandId::GoKey);  // round the loop to the call again
        if (!stoppedOn(callLine)) {
            return r;
        }
    }
    r.ok = true;
    r.stepMs = totalMs / steps;
    r.bytes = static_cast<double>(bytes) / steps;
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Result counted;
    Result timed;
    benchmark::RegisterBenchmark("gui_stepover/rariro_sim_baud_57600",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         counted = Measure(steps, true);
                                         timed = Measure(steps, false);
                                         if (!counted.ok || !timed.ok) {
                                             state.SkipWithError("the steps failed");
                                             return;
                                         }
                                         state.SetIterationTime(timed.stepMs / 1000.0);
                                     }
                                     state.counters["ms_per_step"] = timed.stepMs;
                                     state.counters["bytes_per_step"] = counted.bytes;
                                 })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!counted.ok || !timed.ok) {
        return 1;
    }
    const double wireMs = counted.bytes * 10.0 * 1000.0 / kBaud;
    std::printf("%d steps: %.1f ms per step, wire %.1f ms (%.0f bytes)\n", steps, timed.stepMs,
                wireMs, counted.bytes);
    std::printf("RESULT gui_stepover_wire_ratio %.3f x\n", timed.stepMs / wireMs);
    return 0;
}
