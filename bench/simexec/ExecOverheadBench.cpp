// What the test-runner options of rariro-sim --exec cost. An SDCC program with dense calls
// (workload.c, about 100 million instructions, a line of serial output per round) runs to its
// idle loop plain, then with its serial output written to a file and a profile, then with the
// output and line coverage. Each is timed from start to exit, the best of three; the results
// are the ratios to the plain run (the goal is at most 1.3):
//   RESULT exec_profile_overhead <profiled / plain> x
//   RESULT exec_coverage_overhead <covered / plain> x

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Seconds of the best of three runs, or a negative value when a run failed.
double BestOfThree(const QStringList& args)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        timer.start();
        process.start(KORVAN_BIN_DIR "/rariro-sim", args);
        if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            std::fprintf(stderr, "exec_overhead: rariro-sim %s failed:\n%s\n",
                         qPrintable(args.join(' ')), process.readAll().constData());
            return -1;
        }
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

}  // namespace

int main()
{
    if (QStandardPaths::findExecutable("sdcc").isEmpty()) {
        std::fprintf(stderr, "exec_overhead: sdcc is needed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString base = dir.filePath("workload");
    QProcess sdcc;
    sdcc.setProcessChannelMode(QProcess::MergedChannels);
    sdcc.start("sdcc", {"-mmcs51", "--debug", "-DROUNDS=600", KORVAN_EXEC_WORKLOAD, "-o",
                        base + ".ihx"});
    if (!sdcc.waitForFinished(120000) || sdcc.exitCode() != 0) {
        std::fprintf(stderr, "exec_overhead: sdcc failed:\n%s\n", sdcc.readAll().constData());
        return 1;
    }
    const QStringList plainArgs{"--exec", base + ".ihx", "--stop-on-idle"};
    const QStringList traced = plainArgs + QStringList{"--cdb", base + ".cdb", "--uart-out",
                                                       dir.filePath("uart.txt")};
    const double plain = BestOfThree(plainArgs);
    const double profiled = BestOfThree(traced + QStringList{"--profile", dir.filePath("prof")});
    const double covered =
        BestOfThree(traced + QStringList{"--coverage", dir.filePath("cov.info")});
    if (plain <= 0 || profiled <= 0 || covered <= 0) {
        return 1;
    }
    std::printf("plain: %.3f s\nserial output and profile: %.3f s\n"
                "serial output and coverage: %.3f s\n",
                plain, profiled, covered);
    std::printf("RESULT exec_profile_overhead %.2f x\n", profiled / plain);
    std::printf("RESULT exec_coverage_overhead %.2f x\n", covered / plain);
    return 0;
}
