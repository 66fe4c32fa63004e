// Speed of the 8051 core. A Google Benchmark case measures the core alone; then long-running
// SDCC programs of different kinds (workloads/*.c) each run to their idle loop in
// `rariro-sim --exec` and in s51, timed from start to exit, in interleaved pairs. The median of
// the pairs' ratios of instructions per second is each workload's result, and the lowest of
// them the overall one:
//   RESULT sim_speed_ratio_<workload> <ours / s51> x
//   RESULT sim_speed_ratio <lowest of the workloads> x
//   RESULT sim_mips <median of our rates over all runs> M/s

#include "mcs51/Mcs51Core.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A loop of common instructions: register and direct moves, ALU, MOVX, a call, DJNZ.
void BM_CoreRun(benchmark::State& state)
{
    const uint8_t program[] = {
        0x90, 0x10, 0x00,  // 0000 MOV DPTR,#1000h
        0x7F, 0x00,        // 0003 MOV R7,#0
        0xE8,              // 0005 loop: MOV A,R0
        0x25, 0x30,        // 0006 ADD A,30h
        0xF5, 0x30,        // 0008 MOV 30h,A
        0xF0,              // 000A MOVX @DPTR,A
        0xA3,              // 000B INC DPTR
        0x12, 0x00, 0x14,  // 000C LCALL 0014h
        0xDF, 0xF4,        // 000F DJNZ R7,loop
        0x02, 0x00, 0x00,  // 0011 LJMP 0
        0x08,              // 0014 INC R0
        0x54, 0x7F,        // 0015 ANL A,#7Fh
        0x22,              // 0017 RET
    };
    auto core = std::make_unique<Sim::CMcs51Core>();
    core->LoadCode(Sim::ECodeMemory::TargetRom, 0, program);
    constexpr uint64_t kSlice = 10'000'000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(core->Run(kSlice));
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kSlice));
}
BENCHMARK(BM_CoreRun)->Unit(benchmark::kMillisecond);

// Each program runs some tens of millions of instructions (s51 takes seconds for it).
struct CWorkload {
    const char* name;
    int rounds;
    // s51 charges 1 cycle for an interrupt's entry where the hardware takes 2, so with
    // interrupts its counts drift a little from ours; the program is the same.
    bool exactCount = true;
};
constexpr CWorkload kWorkloads[] = {
    {"sieve", 250},        // xdata loops, a CRC and 32-bit arithmetic
    {"long32", 15000},     // 32-bit multiply, divide and modulo library calls
    {"bits", 150000},       // bit variables, shifts and rotations
    {"vm", 4000},          // a bytecode interpreter over MOVC tables and a jump table
    {"timer_irq", 450000, false},  // a timer interrupt every 100 cycles, 16-bit arithmetic
};
constexpr int kPairs = 3;

struct CTimedRun {
    bool ok = false;
    QString output;
    double seconds = 0;
};

CTimedRun RunTimed(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    process.write(input);
    process.closeWriteChannel();
    CTimedRun run;
    run.ok = process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

uint64_t Capture(const QString& text, const char* pattern, int base = 10)
{
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? match.captured(1).toULongLong(nullptr, base) : 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct CRates {
    double ours = 0;  // instructions per second
    double s51 = 0;
};

// One pair: our run, then s51's on the same image; false when they fail or disagree.
bool RunPair(const QString& hex, bool exactCount, CRates& rates)
{
    const CTimedRun ours =
        RunTimed(KORVAN_BIN_DIR "/rariro-sim", {"--exec", hex, "--stop-on-idle"}, {});
    const uint64_t ourInstructions = Capture(ours.output, R"(instructions=(\d+))");
    const uint64_t idle = Capture(ours.output, R"(pc=([0-9a-f]{4}))", 16);
    // s51 stops on a breakpoint at the idle loop; its count includes that instruction.
    const QByteArray script = QString("break 0x%1\nrun\nstate\nquit\n").arg(idle, 0, 16).toLatin1();
    const CTimedRun s51 = RunTimed("s51", {"-t", "8052", "-b", hex}, script);
    const uint64_t s51Instructions = Capture(s51.output, R"(Inst= (\d+))") - 1;
    const double drift =
        std::abs(double(s51Instructions) - double(ourInstructions)) / double(ourInstructions);
    if (!ours.ok || !s51.ok || ourInstructions < 10'000'000 ||
        (exactCount ? s51Instructions != ourInstructions : drift > 0.01)) {
        std::fprintf(stderr, "sim_speed: runs failed or disagree (ours %llu, s51 %llu)\n%s\n%s\n",
                     static_cast<unsigned long long>(ourInstructions),
                     static_cast<unsigned long long>(s51Instructions), qPrintable(ours.output),
                     qPrintable(s51.output));
        return false;
    }
    rates.ours = double(ourInstructions) / ours.seconds;
    rates.s51 = double(s51Instructions) / s51.seconds;
    return true;
}

int CompareWithS51()
{
    if (QStandardPaths::findExecutable("sdcc").isEmpty() ||
        QStandardPaths::findExecutable("s51").isEmpty()) {
        std::fprintf(stderr, "sim_speed: sdcc and s51 are needed for the comparison\n");
        return 1;
    }
    QTemporaryDir dir;
    std::vector<double> lowest;
    std::vector<double> ourRates;
    std::vector<std::pair<const char*, double>> ratios;
    for (const CWorkload& workload : kWorkloads) {
        const QString hex = dir.filePath(QString(workload.name) + ".ihx");
        const QString source = QString(KORVAN_SIM_WORKLOADS) + "/" + workload.name + ".c";
        const CTimedRun build = RunTimed(
            "sdcc", {"-mmcs51", QString("-DROUNDS=%1").arg(workload.rounds), source, "-o", hex}, {});
        if (!build.ok) {
            std::fprintf(stderr, "sim_speed: sdcc failed:\n%s\n", qPrintable(build.output));
            return 1;
        }
        std::vector<double> pairRatios;
        for (int pair = 0; pair < kPairs; ++pair) {
            CRates rates;
            if (!RunPair(hex, workload.exactCount, rates)) {
                return 1;
            }
            pairRatios.push_back(rates.ours / rates.s51);
            ourRates.push_back(rates.ours);
            std::printf("%s: rariro-sim %.1f M/s, s51 %.1f M/s\n", workload.name, rates.ours / 1e6,
                        rates.s51 / 1e6);
        }
        ratios.emplace_back(workload.name, Median(pairRatios));
    }
    double overall = ratios.front().second;
    for (const auto& [name, ratio] : ratios) {
        std::printf("RESULT sim_speed_ratio_%s %.2f x\n", name, ratio);
        overall = std::min(overall, ratio);
    }
    std::printf("RESULT sim_mips %.1f M/s\n", Median(ourRates) / 1e6);
    std::printf("RESULT sim_speed_ratio %.2f x\n", overall);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return CompareWithS51();
}
