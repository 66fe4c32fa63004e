// Starts brisolt on a copy of the sample workspace on the offscreen platform, several times, and
// reports the median time from starting the process to the window shown with the workspace open
// (brisolt prints "shown" then and exits, under KORVAN_EXIT_WHEN_SHOWN). Goal: under 500 ms.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 7;

bool CopySample(const QString& to)
{
    const QString from = QStringLiteral(KORVAN_SAMPLES "/demo/");
    if (!QDir().mkpath(to)) {
        return false;
    }
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        if (!QFile::copy(from + name, to + name)) {
            return false;
        }
    }
    return true;
}

// Milliseconds until the "shown" line, or -1.
qint64 TimeOneStart(const QString& program, const QString& workspace, const QString& systemDir)
{
    QProcess brisolt;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KORVAN_SYSTEM_DIR", systemDir);
    env.insert("KORVAN_EXIT_WHEN_SHOWN", "1");
    brisolt.setProcessEnvironment(env);
    brisolt.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    brisolt.start(program, {workspace});
    QByteArray out;
    while (!out.contains("shown")) {
        if (!brisolt.waitForReadyRead(10000)) {
            return -1;
        }
        out += brisolt.readAllStandardOutput();
    }
    const qint64 elapsed = clock.elapsed();
    brisolt.waitForFinished(10000);
    return elapsed;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString program = QStringLiteral(KORVAN_BIN_DIR "/brisolt");
    QTemporaryDir dir;
    const QString sample = dir.path() + "/demo/";
    const QString systemDir = dir.path() + "/system/";
    if (!CopySample(sample) || !QDir().mkpath(systemDir)) {
        std::fprintf(stderr, "cannot copy the sample workspace\n");
        return 1;
    }
    std::vector<qint64> times;
    for (int run = 0; run < kRuns; ++run) {
        const qint64 ms = TimeOneStart(program, sample + "demo.tvp", systemDir);
        if (ms < 0) {
            std::fprintf(stderr, "brisolt did not show its window (%s)\n", qPrintable(program));
            return 1;
        }
        std::printf("run %d: %lld ms\n", run + 1, static_cast<long long>(ms));
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("RESULT gui_startup_ms %lld ms\n", static_cast<long long>(times[kRuns / 2]));
    return 0;
}
