// Find in Files over a generated tree of 20,000 source files (200 folders two levels deep, about
// 60 MB), whole word and match case, against `grep -rnwF` on the same tree in the same run.
//  - find/find_in_files: Start to the closing line of the tab (the worker, the walk, every file
//    read and searched, the result lines formatted and appended to the Find tab);
//  - find/grep_rnwF: grep run as a child process, its output read through a pipe (grep stops at
//    the first hit when its output is /dev/null, so the output is really read).
// Both first run once untimed, so both find the files in the page cache. Both must report the
// same number of lines. RESULT find_in_files_vs_grep is the ratio of the fastest run of each
// (goal: at most 1.5).
//
//   find_in_files_bench [--runs N] [--files N] [benchmark flags]
#include "ide/CFindInFiles.h"
#include "seam/CHeadlessUi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int g_runs = 5;
int g_files = 20000;
const QString kWord = QStringLiteral("sample_count");

// A C source of about 100 lines; every 7th file uses the word, the others only words that hold
// it (which whole-word matching must pass over).
QByteArray SourceText(int n)
{
    QByteArray text =
        "/* generated source " + QByteArray::number(n) + " */\n#include <reg51.h>\n\n";
    for (int f = 0; f < 8; ++f) {
        text += "static unsigned char helper_" + QByteArray::number(n) + "_" +
                QByteArray::number(f) + "(unsigned char value)\n{\n";
        for (int i = 0; i < 9; ++i) {
            text += "    value = (value << 1) ^ 0x" +
                    QByteArray::number((n * 31 + f * 7 + i) & 0xFF, 16) + "; /* mix step " +
                    QByteArray::number(i) + " of the table */\n";
        }
        if (n % 7 == 0 && f == 3) {
            text += "    value += sample_count;\n";
        } else {
            text += "    value += sample_counter + my_sample_count;\n";
        }
        text += "    return value;\n}\n\n";
    }
    return text;
}

bool MakeTree(const QString& root, int files)
{
    const int perFolder = 100;
    for (int i = 0; i < files; ++i) {
        const int folder = i / perFolder;
        const QString dir =
            QStringLiteral("%1/module%2/part%3").arg(root).arg(folder / 10).arg(folder % 10);
        if (i % perFolder == 0 && !QDir().mkpath(dir)) {
            return false;
        }
        QFile file(QStringLiteral("%1/file%2.c").arg(dir).arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(SourceText(i)) < 0) {
            return false;
        }
    }
    return true;
}

struct Run {
    double ms = 0;
    int lines = 0;
};

Run RunFind(CHeadlessUi& ui, const QString& root)
{
    CFindInFiles find(ui);
    QElapsedTimer timer;
    timer.start();
    find.Start({kWord, root, QStringLiteral("*.*"),
                CFindInFiles::SubFolders | CFindInFiles::MatchCase | CFindInFiles::WholeWord,
                false});
    find.Wait();
    Run run{timer.nsecsElapsed() / 1e6, 0};
    const QString text = ui.TabText(IUserInterface::TabFind1 + ui.CurrentFindTab());
    run.lines = static_cast<int>(text.count(u'\n')) - 2;  // less the first and the closing line
    return run;
}

Run RunGrep(const QString& root)
{
    QProcess grep;
    grep.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    grep.start(QStringLiteral("grep"), {QStringLiteral("-rnwF"), kWord, root});
    QByteArray out;
    while (grep.waitForReadyRead(-1)) {
        out += grep.readAllStandardOutput();
    }
    grep.waitForFinished(-1);
    out += grep.readAllStandardOutput();
    Run run{timer.nsecsElapsed() / 1e6, static_cast<int>(out.count('\n'))};
    if (grep.exitStatus() != QProcess::NormalExit || grep.exitCode() > 1) {
        run.lines = -1;
    }
    return run;
}

double Min(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            g_runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) {
            g_files = std::max(1, std::atoi(argv[++i]));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    QTemporaryDir tmp;
    qputenv("KORVAN_SYSTEM_DIR", (tmp.path() + "/system").toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    const QString root = tmp.path() + "/tree";
    if (!MakeTree(root, g_files)) {
        std::fprintf(stderr, "find_in_files_bench: cannot write the tree\n");
        return 1;
    }
    CHeadlessUi ui;
    ui.SetOutputSink([](const QString&) {});
    const Run warmFind = RunFind(ui, root);
    const Run warmGrep = RunGrep(root);
    const int expected = (g_files + 6) / 7;
    if (warmGrep.lines < 0) {
        std::fprintf(stderr, "find_in_files_bench: grep did not run\n");
        return 1;
    }
    if (warmFind.lines != expected || warmGrep.lines != expected) {
        std::fprintf(stderr, "find_in_files_bench: %d lines found, grep %d, expected %d\n",
                     warmFind.lines, warmGrep.lines, expected);
        return 1;
    }

    std::vector<double> find;
    std::vector<double> grep;
    benchmark::RegisterBenchmark("find/find_in_files",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         const Run run = RunFind(ui, root);
                                         find.push_back(run.ms);
                                         state.SetIterationTime(run.ms / 1e3);
                                     }
                                 })
        ->Iterations(g_runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("find/grep_rnwF",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         const Run run = RunGrep(root);
                                         grep.push_back(run.ms);
                                         state.SetIterationTime(run.ms / 1e3);
                                     }
                                 })
        ->Iterations(g_runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("RESULT find_in_files_vs_grep %.2f x\n", Min(find) / std::max(Min(grep), 1e-3));
    return 0;
}
