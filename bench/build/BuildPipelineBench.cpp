// The build pipeline's own cost:
//  - build/pipeline_rebuild: ReBuild All of samples/ticker through the pipeline (batch files,
//    interpreter, runner, HEX rewrite, summary), against build/direct_tools: the same tool
//    command lines run one after another with QProcess. RESULT build_overhead_ratio is the
//    ratio of the fastest run of each (goal: at most 1.10).
//  - build/nochange_100: Build of a 100-source project right after a full build, when every
//    step is skipped. RESULT build_nochange_ms is the median (goal: under 50 ms).
//
//   build_pipeline_bench [--runs N] [benchmark flags]
#include "build/CBuildPipeline.h"
#include "build/CommandLine.h"
#include "seam/CHeadlessUi.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Copies the ticker sample into a temporary directory and rebuilds it once through a Bench, then
// reads the tool command lines out of its two batch files for the direct runs. A second Bench
// fully builds a generated project, so that each later Build of it should have nothing to do. The
// lambdas registered with the benchmark library append their milliseconds to one Results object in
// main. The ratio and the median are worked out from it once all benchmarks have run, so the
// untimed first builds must come before the registered ones.
int g_runs = 5;

// A workspace and pipeline on one project directory.
struct Bench {
    // The empty sinks drop what the UI would print; the text of the Build tab is still read
    // through TabText when a build fails.
    explicit Bench(const QString& systemDir)
    {
        m_settings.m_SystemPath = systemDir;
        m_ui.SetOutputSink([](const QString&) {});
        m_ui.SetErrorSink([](const QString&) {});
        BuildHooks hooks;
        hooks.buildResult = [this](bool ok) {
            m_ok = ok;
            // The quit is queued rather than called: if the result comes before exec() has
            // started, a direct quit would be lost and Run would wait on, while a posted one is
            // delivered as soon as the loop runs.
            QMetaObject::invokeMethod(&m_loop, &QEventLoop::quit, Qt::QueuedConnection);
        };
        m_build.SetHooks(hooks);
    }
    bool Open(const QString& dir, const QString& name) { return m_ws.OpenWorkspace(dir, name); }
    // Runs a build command until its result is in and the runner is idle; the elapsed
    // milliseconds. The event loop sleeps until the result arrives, so the wait takes no
    // processor time from the tools.
    template <typename Command> double Run(Command command)
    {
        // Cleared first, so that a command that delivers no result counts as failed instead of
        // keeping the success of the run before.
        m_ok = false;
        QElapsedTimer timer;
        timer.start();
        (m_build.*command)();
        // A command that is already over when it returns needs no wait, and entering the loop then
        // could block with no quit to come.
        if (m_build.IsRunning()) {
            m_loop.exec();
        }
        // The quit only tells that a result came. This loop also waits for the runner and the
        // build state to settle, so the next command starts on an idle pipeline, and it covers an
        // exec() that an older queued quit ended early.
        while (m_build.IsRunning() || m_state.Value() != 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return timer.nsecsElapsed() / 1e6;
    }

    // Members are built in this order and destroyed in reverse: the workspace takes the settings
    // and the UI, and the pipeline takes those three and the build state, so each must be declared
    // after what it refers to.
    QEventLoop m_loop;
    CSettingsStore m_settings;
    CHeadlessUi m_ui;
    CWorkspace m_ws{m_settings, m_ui};
    CBuildState m_state;
    CBuildPipeline m_build{m_settings, m_ws, m_ui, m_state};
    std::atomic<bool> m_ok{false};
};

// Copies the plain files of one directory without its subfolders. QFile::copy does not overwrite,
// so a file already present in the target makes it fail; an empty or missing source copies nothing
// and still returns true.
bool CopyDirectory(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& info : QDir(from).entryInfoList(QDir::Files)) {
        if (!QFile::copy(info.absoluteFilePath(), to + "/" + info.fileName())) {
            return false;
        }
    }
    return true;
}

// The command lines of a batch file (guard and echo lines left out), as words.
std::vector<QStringList> Commands(const QString& batch)
{
    QFile file(batch);
    std::vector<QStringList> commands;
    if (!file.open(QIODevice::ReadOnly)) {
        return commands;
    }
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        // Splitting at the line feed leaves the carriage return of a CRLF batch file at the end of
        // the line, and trimming removes it.
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith('@') && !t.startsWith("if ")) {
            commands.push_back(CommandLine::Split(t));
        }
    }
    return commands;
}

// Runs each command to its end before the next starts, so a link sees the files of the compile
// steps before it. Process creation and reading the output are inside the measured time.
double RunDirect(const std::vector<QStringList>& commands, const QString& dir)
{
    QElapsedTimer timer;
    timer.start();
    for (const QStringList& words : commands) {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(words.front(), words.mid(1));
        p.waitForFinished(-1);
        p.readAll();
    }
    return timer.nsecsElapsed() / 1e6;
}

// Milliseconds of each timed run. A vector stays empty when its benchmark was filtered out or
// failed in its first iteration, which main checks before it prints.
struct Results {
    std::vector<double> pipeline;
    std::vector<double> direct;
    std::vector<double> nochange;
};

double Min(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// Takes a copy, so sorting leaves the caller's order alone. For an even count it returns the upper
// of the two middle values: with 20 runs that is index 10, the 11th smallest.
double Median(std::vector<double> v)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    // Takes --runs and its number out of argv in place. With "--runs 3 --benchmark_filter=x" the
    // filter moves from index 3 to index 1 and argc becomes 2. kept never passes i, so no unread
    // argument is overwritten.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, and the lower bound turns that into one
            // run.
            g_runs = std::max(1, std::atoi(argv[++i]));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    qputenv("KORVAN_ROOT", KORVAN_BUILD_ROOT);
    // Declared before the application and both Bench objects, so the directory is removed only
    // after they are gone.
    QTemporaryDir tmp;
    qputenv("KORVAN_SYSTEM_DIR", (tmp.path() + "/system").toUtf8());
    QDir().mkpath(tmp.path() + "/system");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Results results;
    const QString ticker = tmp.path() + "/ticker/";
    if (!CopyDirectory(QStringLiteral(KORVAN_SAMPLES "/ticker"), ticker)) {
        std::fprintf(stderr, "build_pipeline_bench: cannot copy the sample\n");
        return 1;
    }
    Bench sample(tmp.path() + "/system/");
    // The comma expression drops the milliseconds of Run and tests m_ok instead; if Open fails, no
    // build is started.
    if (!sample.Open(ticker, "ticker") || (sample.Run(&CBuildPipeline::ReBuildAll), !sample.m_ok)) {
        std::fprintf(stderr, "build_pipeline_bench: the sample does not build:\n%s\n",
                     qPrintable(sample.m_ui.TabText(IUserInterface::TabBuild)));
        return 1;
    }
    // Read only after the first rebuild has succeeded. The compile commands go in first and the
    // link commands behind them, because RunDirect keeps the order of the list.
    std::vector<QStringList> direct = Commands(ticker + "comp.bat");
    for (const QStringList& c : Commands(ticker + "link.bat")) {
        direct.push_back(c);
    }

    benchmark::RegisterBenchmark("build/pipeline_rebuild",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         const double ms = sample.Run(&CBuildPipeline::ReBuildAll);
                                         if (!sample.m_ok) {
                                             state.SkipWithError("build failed");
                                             return;
                                         }
                                         results.pipeline.push_back(ms);
                                         // Manual time is given in seconds, so 1500 ms is passed
                                         // as 1.5.
                                         state.SetIterationTime(ms / 1e3);
                                     }
                                 })
        ->Iterations(g_runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("build/direct_tools",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         const double ms = RunDirect(direct, ticker);
                                         results.direct.push_back(ms);
                                         state.SetIterationTime(ms / 1e3);
                                     }
                                 })
        ->Iterations(g_runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

    // 100 sources: each a small function, main calling them all.
    const QString big = tmp.path() + "/big/";
    QDir().mkpath(big);
    // Four entries come before the numbered sources, which is why main.c is inserted at index 4
    // further down. The count of 100 is main.c as number 1 plus s1.c to s99.c as numbers 2 to 100.
    QStringList tvp{"[target file]", "1=big.exe", "[source file]", "count=100"};
    QByteArray mainText = "#include <DO80Z520.h>\n";
    for (int i = 1; i < 100; ++i) {
        mainText += QStringLiteral("unsigned char f%1(void);\n").arg(i).toUtf8();
        QFile f(big + QStringLiteral("s%1.c").arg(i));
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("unsigned char f%1(void)\n{\n    return %1;\n}\n").arg(i).toUtf8());
        tvp << QStringLiteral("%1=s%2.c").arg(i + 1).arg(i);
    }
    mainText += "void main(void)\n{\n    unsigned char sum = 0;\n";
    for (int i = 1; i < 100; ++i) {
        mainText += QStringLiteral("    sum += f%1();\n").arg(i).toUtf8();
    }
    mainText += "    P1 = sum;\n    for (;;) {\n    }\n}\n";
    QFile mainFile(big + "main.c");
    mainFile.open(QIODevice::WriteOnly);
    mainFile.write(mainText);
    // Closed by hand because the object lives until main returns, and buffered text might not be
    // on disk when the build reads the file. The QFile in the loop above is closed by its
    // destructor in each pass.
    mainFile.close();
    tvp.insert(4, "1=main.c");
    tvp << "[Option]"
        << "CompilerPath=C:\\KORVAN\\BIN\\NEW\\ROZOD.EXE"
        << "CompilerOption=--debug -I C:\\KORVAN\\INCLUDE_NEW -L C:\\KORVAN\\LIB\\BUILD\\SMALL"
        << "AsmPath=C:\\KORVAN\\BIN\\NEW\\ASX8051.EXE"
        << "AsmOption=-cjl"
        << "Device=-G DO80Z520"
        << "CompilerStyle=2";
    QFile tvpFile(big + "big.tvp");
    tvpFile.open(QIODevice::WriteOnly);
    tvpFile.write(tvp.join("\r\n").toUtf8() + "\r\n");
    tvpFile.close();
    Bench hundred(tmp.path() + "/system/");
    // This full build is not timed; it brings the outputs up to date, which the no-change runs
    // depend on.
    if (!hundred.Open(big, "big") || (hundred.Run(&CBuildPipeline::Build), !hundred.m_ok)) {
        std::fprintf(stderr, "build_pipeline_bench: the 100-source project does not build:\n%s\n",
                     qPrintable(hundred.m_ui.TabText(IUserInterface::TabBuild).right(2000)));
        return 1;
    }
    benchmark::RegisterBenchmark(
        "build/nochange_100",
        [&](benchmark::State& state) {
            for (auto _ : state) {
                const double ms = hundred.Run(&CBuildPipeline::Build);
                // Success alone is not enough: the tab must also report the link as skipped, or
                // the time would be that of a real build. A run that fails this check is not
                // recorded.
                if (!hundred.m_ok ||
                    !hundred.m_ui.TabText(IUserInterface::TabBuild).contains("Skipping ... Link")) {
                    state.SkipWithError("not an incremental build");
                    return;
                }
                results.nochange.push_back(ms);
                state.SetIterationTime(ms / 1e3);
            }
        })
        ->Iterations(20)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter that leaves out one of the three ends here without RESULT lines, which
    // also keeps the ratio below from dividing by the 0 that Min returns for an empty vector.
    if (results.pipeline.empty() || results.direct.empty() || results.nochange.empty()) {
        return 1;
    }
    std::printf("fastest ReBuild All %.1f ms, fastest direct tools %.1f ms (%zu commands)\n",
                Min(results.pipeline), Min(results.direct), direct.size());
    std::printf("RESULT build_overhead_ratio %.3f x\n",
                Min(results.pipeline) / Min(results.direct));
    std::printf("RESULT build_nochange_ms %.2f ms\n", Median(results.nochange));
    return 0;
}
