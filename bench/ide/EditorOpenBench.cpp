// Opening a generated 100,000-line C file in the source editor: reading and decoding the file,
// the text into the editor, the colouring of what is visible and the window painted.
// RESULT editor_open_100k_ms is the median of the runs (goal: under 300 ms).
//
//   editor_open_bench [--runs N] [benchmark flags]
#include "ide/CBrisoltApp.h"
#include "ide/gui/editor/CDocumentArea.h"
#include "ide/gui/editor/CSourceEditor.h"
#include "seam/CHeadlessUi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Writes a generated source file to a temporary directory, starts the application object on a
// headless UI and opens the file in a new document area for every iteration. The benchmark
// function receives only its state, so these globals carry the path, the application and the run
// count to it and bring the times back. main must fill them before the benchmarks run, and it
// prints the median afterwards.
int g_runs = 7;
QString g_path;
CBrisoltApp* g_app = nullptr;
std::vector<double> g_times;

// Two header lines, then blocks of five lines until the wanted count is reached, so the result can
// be slightly longer: asking for 100000 gives 20000 functions and 100002 lines.
QByteArray GeneratedSource(int lines)
{
    QByteArray text = "/* generated */\r\n#include <DO80Z520.h>\r\n";
    int line = 2;
    for (int f = 0; line < lines; ++f) {
        text += "unsigned char f" + QByteArray::number(f) + "(unsigned char x)\r\n{\r\n";
        text += "    // add a constant\r\n    return x + 0x" + QByteArray::number(f % 256, 16) +
                "; /* done */\r\n}\r\n";
        line += 5;
    }
    return text;
}

void BM_EditorOpen100k(benchmark::State& state)
{
    for (auto _ : state) {
        CDocumentArea area(*g_app);
        area.resize(1000, 800);
        area.show();
        // Handles the events of showing the empty area before the timer starts, so creating the
        // window is not counted.
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        CSourceEditor* editor = area.Open(g_path);
        // repaint() paints at once instead of scheduling it, so the painting falls inside the
        // time; the call after it handles events that opening has posted.
        editor->viewport()->repaint();
        QApplication::processEvents();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        g_times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        benchmark::DoNotOptimize(editor->lines());
        area.CloseAllDocuments();
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            g_runs = std::max(1, std::atoi(argv[++i]));
        }
    }
    // Must come before QApplication is constructed, which picks the platform plugin. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir dir;
    qputenv("KORVAN_SYSTEM_DIR", dir.filePath(QStringLiteral("system")).toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    g_path = dir.filePath(QStringLiteral("big.c"));
    QFile file(g_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(GeneratedSource(100000)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(g_path));
        return 1;
    }
    // The object lives until main returns, so it is closed here to have the full text on disk
    // before the editor reads it.
    file.close();

    CHeadlessUi ui;
    ui.SetOutputSink([](const QString&) {});
    ui.SetErrorSink([](const QString&) {});
    CBrisoltApp brisolt(ui);
    brisolt.Start({}, dir.filePath(QStringLiteral("system")));
    // The application is a local of main and outlives the benchmark runs below.
    g_app = &brisolt;

    benchmark::RegisterBenchmark("ide/editor_open_100k", BM_EditorOpen100k)
        ->Iterations(g_runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("RESULT editor_open_100k_ms %.1f ms\n", Median(g_times));
    return 0;
}
