// Speed of the 8051 core. A Google Benchmark case measures the core alone; then the same
// long-running SDCC program (speed.c, over 100 million instructions) runs to its idle loop in
// `rariro-sim --exec` and in s51, each timed from start to exit, and the ratio of their
// instructions per second is the result:
//   RESULT sim_speed_ratio <ours / s51> x

#include "mcs51/Mcs51Core.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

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

int CompareWithS51()
{
    if (QStandardPaths::findExecutable("sdcc").isEmpty() ||
        QStandardPaths::findExecutable("s51").isEmpty()) {
        std::fprintf(stderr, "sim_speed: sdcc and s51 are needed for the comparison\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString hex = dir.filePath("speed.ihx");
    const CTimedRun build =
        RunTimed("sdcc", {"-mmcs51", "-DROUNDS=540", KORVAN_SIM_SPEED_PROGRAM, "-o", hex}, {});
    if (!build.ok) {
        std::fprintf(stderr, "sim_speed: sdcc failed:\n%s\n", qPrintable(build.output));
        return 1;
    }

    const CTimedRun ours =
        RunTimed(KORVAN_BIN_DIR "/rariro-sim", {"--exec", hex, "--stop-on-idle"}, {});
    const uint64_t ourInstructions = Capture(ours.output, R"(instructions=(\d+))");
    const uint64_t idle = Capture(ours.output, R"(pc=([0-9a-f]{4}))", 16);

    // s51 stops on a breakpoint at the idle loop; its count includes that instruction.
    const QByteArray script = QString("break 0x%1\nrun\nstate\nquit\n").arg(idle, 0, 16).toLatin1();
    const CTimedRun s51 = RunTimed("s51", {"-t", "8052", "-b", hex}, script);
    const uint64_t s51Instructions = Capture(s51.output, R"(Inst= (\d+))") - 1;
    if (!ours.ok || !s51.ok || ourInstructions < 100'000'000 ||
        s51Instructions != ourInstructions) {
        std::fprintf(stderr, "sim_speed: runs failed or disagree (ours %llu, s51 %llu)\n%s\n",
                     static_cast<unsigned long long>(ourInstructions),
                     static_cast<unsigned long long>(s51Instructions), qPrintable(s51.output));
        return 1;
    }
    const double ourRate = double(ourInstructions) / ours.seconds;
    const double s51Rate = double(s51Instructions) / s51.seconds;
    std::printf("program: %llu instructions\n", static_cast<unsigned long long>(ourInstructions));
    std::printf("rariro-sim: %.3f s, %.1f million instructions per second\n", ours.seconds,
                ourRate / 1e6);
    std::printf("s51: %.3f s, %.1f million instructions per second\n", s51.seconds, s51Rate / 1e6);
    std::printf("RESULT sim_speed_ratio %.2f x\n", ourRate / s51Rate);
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
