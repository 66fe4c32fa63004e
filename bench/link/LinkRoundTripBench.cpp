// Sequential commands through the real sequencer, channel and termios device to a far side:
// the time per command against the wire time of its request and reply (10 bits a byte).
//
//   link_roundtrip_bench [--peer PATH] [--baud N] [--no-pacing] [--commands N] [benchmark flags]
//
// Without --peer it measures three far sides in turn: the scripted peer of the link tests
// (paced at --baud unless --no-pacing), rariro-sim without --baud (as fast as the
// pseudo-terminal goes) and rariro-sim --baud N (the timing of a real line). The last line gives
// the ratio of that paced simulator run.
// --peer PATH  measure only a port served by someone else.
// --baud N     the line rate of the wire time and of the paced far sides (default 57600).
#include "support/link/CCountingSerialDevice.h"
#include "support/link/LinkStack.h"
#include "support/link/LinkStandIns.h"
#include "support/link/ScriptedEmulator.h"
#include "support/link/SimulatorProcess.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string peer;
    int baud = 57600;
    bool pacing = true;
    int commands = 1000;
};

// Takes our flags out of argv and leaves the rest for Google Benchmark.
Options ParseOptions(int& argc, char** argv)
{
    Options o;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--peer") == 0 && hasValue) {
            o.peer = argv[++i];
        } else if (std::strcmp(argv[i], "--baud") == 0 && hasValue) {
            o.baud = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--commands") == 0 && hasValue) {
            o.commands = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--no-pacing") == 0) {
            o.pacing = false;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return o;
}

// Counts routed replies; the last one stops the clock (on the sequencer worker).
class CFinishLine : public LinkTest::CSession {
public:
    void Count()
    {
        if (++m_routed == m_target) {
            m_finished = std::chrono::steady_clock::now();
            m_done = true;
        }
    }
    int m_target = 0;
    std::atomic<int> m_routed{0};
    std::atomic<bool> m_done{false};
    std::chrono::steady_clock::time_point m_finished;
};

class CCountingRegisters : public LinkTest::CRegisters {
public:
    explicit CCountingRegisters(CFinishLine& finish) : m_finish(finish) {}
    void ReceiveSfrReply(const QString&) override { m_finish.Count(); }
    void ReceiveRegisterReply(const QString&) override { m_finish.Count(); }
    CFinishLine& m_finish;
};

class CCountingWatches : public LinkTest::CWatches {
public:
    explicit CCountingWatches(CFinishLine& finish) : m_finish(finish) {}
    void StoreValue(const QString&, const QString&) override { m_finish.Count(); }
    CFinishLine& m_finish;
};

struct Measurement {
    double ratio = 0;
    double perCommandUs = 0;
    double wirePerCommandUs = 0;
    bool ok = false;
};

// Runs the user-interface thread's event loop, as the application does, until the finish line
// is reached or the worker ends: the windows' calls are handed over to it. The finish time is
// taken on the worker, so how soon the loop notices does not count.
void ServeUserInterface(const CFinishLine& finish, const CCommandSequencer& sequencer)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (finish.m_done || !sequencer.WorkerRunning()) {
            loop.quit();
        }
    });
    check.start(20);
    loop.exec();
}

Measurement RunRoundTrips(const Options& o, const QString& port)
{
    LinkTest::CCountingSerialDevice device;
    LinkTest::CLinkStack stack(device);
    stack.settings.m_COM = port;
    stack.settings.m_BAUDRATE = QString::number(o.baud);
    CCommandSequencer& sequencer = stack.sequencer;

    CFinishLine finish;
    finish.m_target = o.commands;
    CCountingRegisters registers(finish);
    CCountingWatches watches(finish);
    LinkTest::CVariables variables;
    variables.m_variables = {{"counter", {0x30, 2, 1}}};
    finish.m_onProgramCounter = [&](const QString&) { finish.Count(); };
    LinkViews views;
    views.registers = &registers;
    views.watches = &watches;
    views.variables = &variables;
    views.programCounter = &finish;
    views.session = &finish;
    sequencer.SetViews(views);

    Measurement m;
    if (!stack.link.OpenPortFromSettings()) {
        return m;
    }
    stack.TakeSessionSettings();
    static const char* const kCycle[] = {"Sfr", "pc", "Regi", "Display counter"};
    for (int i = 0; i < o.commands; ++i) {
        sequencer.QueueCommand(QString::fromLatin1(kCycle[i % 4]));
    }
    const auto start = std::chrono::steady_clock::now();
    sequencer.StartWorker();
    ServeUserInterface(finish, sequencer);
    sequencer.RequestStop();
    sequencer.WaitForWorker();
    if (!finish.m_done) {
        std::fprintf(stderr,
                     "link_roundtrip_bench: the far side stopped answering after %d commands\n",
                     finish.m_routed.load());
        return m;
    }
    const double elapsedUs =
        std::chrono::duration<double, std::micro>(finish.m_finished - start).count();
    const double wireUs =
        static_cast<double>(device.m_read + device.m_written) * 10.0 * 1e6 / o.baud;
    m.ok = true;
    m.ratio = elapsedUs / wireUs;
    m.perCommandUs = elapsedUs / o.commands;
    m.wirePerCommandUs = wireUs / o.commands;
    return m;
}

// One far side to measure: a port to talk to, and what to call it.
struct FarSide {
    std::string name;
    QString port;
    Measurement result;
};

void Register(const Options& options, FarSide& side)
{
    benchmark::RegisterBenchmark(
        ("link_roundtrip/" + side.name).c_str(),
        [&options, &side](benchmark::State& state) {
            for (auto _ : state) {
                side.result = RunRoundTrips(options, side.port);
                if (!side.result.ok) {
                    state.SkipWithError("round trips failed");
                    return;
                }
                state.SetIterationTime(side.result.perCommandUs * options.commands / 1e6);
            }
            state.counters["us_per_command"] = side.result.perCommandUs;
            state.counters["wire_us_per_command"] = side.result.wirePerCommandUs;
            state.counters["ratio"] = side.result.ratio;
        })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

bool StartSimulator(LinkTest::CSimulatorProcess& simulator, const QStringList& arguments)
{
    if (simulator.Start(arguments)) {
        return true;
    }
    std::fprintf(stderr, "link_roundtrip_bench: rariro-sim did not start: %s\n",
                 qPrintable(simulator.Output()));
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    LinkTest::CScriptedEmulator scripted;
    LinkTest::CSimulatorProcess unpacedSimulator;
    LinkTest::CSimulatorProcess pacedSimulator;
    const QString baud = QString::number(options.baud);
    std::vector<FarSide> sides;  // the last one gives the RESULT line
    if (!options.peer.empty()) {
        sides.push_back({options.peer, QString::fromStdString(options.peer), {}});
    } else {
        scripted.SetLineRate(options.pacing ? options.baud : 0);
        if (!scripted.Start()) {
            std::fprintf(stderr, "link_roundtrip_bench: no pseudo-terminal\n");
            return 1;
        }
        if (!StartSimulator(unpacedSimulator, {}) ||
            !StartSimulator(pacedSimulator, {"--baud", baud})) {
            return 1;
        }
        sides.push_back(
            {options.pacing ? "scripted_paced" : "scripted_unpaced", scripted.PortPath(), {}});
        sides.push_back({"rariro_sim_unpaced", unpacedSimulator.LinkPath(), {}});
        sides.push_back({"rariro_sim_baud_" + baud.toStdString(), pacedSimulator.LinkPath(), {}});
    }
    for (FarSide& side : sides) {
        Register(options, side);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("%d commands each, wire time at %d baud\n", options.commands, options.baud);
    bool ok = true;
    for (const FarSide& side : sides) {
        if (side.result.ok) {
            std::printf("%-24s %8.1f us per command, wire %8.1f us, ratio %.3f\n",
                        side.name.c_str(), side.result.perCommandUs, side.result.wirePerCommandUs,
                        side.result.ratio);
        } else {
            std::printf("%-24s not measured\n", side.name.c_str());
            ok = false;
        }
    }
    if (options.peer.empty() && options.pacing) {
        std::printf("scripted peer pacing: last answer byte late by %lld us on average\n",
                    static_cast<long long>(scripted.MeanPacingLateness().count()));
    }
    if (!ok) {
        return 1;
    }
    std::printf("RESULT link_roundtrip_ratio %.3f x\n", sides.back().result.ratio);
    return 0;
}
