// Find in Files against grep and ripgrep on three trees, all made in a temporary directory and
// deleted at the end:
//  - a generated tree of 20,000 C sources (about 60 MB), whole word and match case, against
//    `grep -rnwF`: RESULT find_in_files_vs_grep;
//  - /usr/include copied as often as it takes to reach about 100 MB and about 1 GB (real headers,
//    real folder shapes), match case, against `rg -uu -nF` and `grep -rnF`:
//    RESULT find_in_files_vs_rg_100mb, find_in_files_vs_rg_1gb, find_in_files_vs_grep_1gb, and
//    RESULT find_in_files_vs_rg, the larger of the two rg ratios.
// Find in Files is timed from Start to the closing line of the tab (the walk, every file read
// and searched, the lines formatted and appended); the tools run as child processes whose output
// is read through a pipe (they stop at the first hit when it is /dev/null). Every tree is
// searched once untimed by each, so all find the files in the page cache, and all must report the
// same number of lines. Each ratio is the median over rounds of one run of each, interleaved.
//
//   find_in_files_bench [--runs N] [--files N] [--no-big] [benchmark flags]
#include "ide/CFindInFiles.h"
#include "seam/CHeadlessUi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int g_runs = 5;  // timed rounds per tree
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

// Lines the output sink got: a tab keeps only its tail, so a long result is counted as printed.
std::atomic<long long> g_printedLines{0};

Run RunFind(CHeadlessUi& ui, const QString& root, const QString& word, bool wholeWord)
{
    g_printedLines = 0;
    CFindInFiles find(ui);
    QElapsedTimer timer;
    timer.start();
    find.Start({word, root, QStringLiteral("*.*"),
                CFindInFiles::SubFolders | CFindInFiles::MatchCase |
                    (wholeWord ? CFindInFiles::WholeWord : 0),
                false});
    find.Wait();
    Run run{timer.nsecsElapsed() / 1e6, 0};
    run.lines = static_cast<int>(g_printedLines - 2);  // less the first and the closing line
    return run;
}

Run RunTool(const QString& program, const QStringList& args)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    tool.start(program, args);
    QByteArray out;
    while (tool.waitForReadyRead(-1)) {
        out += tool.readAllStandardOutput();
    }
    tool.waitForFinished(-1);
    out += tool.readAllStandardOutput();
    Run run{timer.nsecsElapsed() / 1e6, static_cast<int>(out.count('\n'))};
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() > 1) {
        run.lines = -1;
    }
    return run;
}

double Median(std::vector<double> v)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Copies of /usr/include (symbolic links resolved, as the searches would read them) until the
// tree holds at least `bytes`.
bool MakeHeaderTree(const QString& root, qint64 bytes, qint64& made)
{
    made = 0;
    for (int copy = 0; made < bytes; ++copy) {
        const QString to = QStringLiteral("%1/copy%2").arg(root).arg(copy);
        if (!QDir().mkpath(root) ||
            QProcess::execute("cp", {"-rL", "/usr/include", to}) != 0) {
            return false;
        }
        QProcess du;
        du.start("du", {"-sb", to});
        du.waitForFinished(-1);
        const qint64 size = du.readAllStandardOutput().split('\t').value(0).toLongLong();
        if (size <= 0) {
            return false;
        }
        made += size;
    }
    return true;
}

// One tool beside Find in Files: its name for the report and its command line.
struct CTool {
    const char* name;
    QString program;
    QStringList args;
};

// Rounds of Find in Files and each tool in turn; the median of each tool's ratios (ours / its).
bool Compare(CHeadlessUi& ui, const QString& root, const QString& word, bool wholeWord,
             const std::vector<CTool>& tools, std::vector<double>& ratios)
{
    const Run warm = RunFind(ui, root, word, wholeWord);
    for (const CTool& tool : tools) {
        const Run run = RunTool(tool.program, tool.args);
        if (run.lines != warm.lines || warm.lines <= 0) {
            std::fprintf(stderr, "find_in_files_bench: %s: %d lines found, %s %d\n",
                         qPrintable(root), warm.lines, tool.name, run.lines);
            return false;
        }
    }
    std::vector<std::vector<double>> perTool(tools.size());
    std::vector<double> ours;
    for (int round = 0; round < g_runs; ++round) {
        const Run find = RunFind(ui, root, word, wholeWord);
        ours.push_back(find.ms);
        for (size_t t = 0; t < tools.size(); ++t) {
            const Run run = RunTool(tools[t].program, tools[t].args);
            perTool[t].push_back(find.ms / std::max(run.ms, 1e-3));
            std::printf("%s: find_in_files %.1f ms, %s %.1f ms\n", qPrintable(root), find.ms,
                        tools[t].name, run.ms);
        }
    }
    std::printf("%s: %d lines, find_in_files median %.1f ms\n", qPrintable(root), warm.lines,
                Median(ours));
    ratios.clear();
    for (const auto& r : perTool) {
        ratios.push_back(Median(r));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int kept = 1;
    bool bigTrees = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            g_runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--no-big") == 0) {
            bigTrees = false;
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
    ui.SetOutputSink([](const QString& text) { g_printedLines += text.count(u'\n'); });
    std::vector<double> ratios;
    if (!Compare(ui, root, kWord, true, {{"grep", "grep", {"-rnwF", kWord, root}}}, ratios)) {
        return 1;
    }
    std::printf("RESULT find_in_files_vs_grep %.2f x\n", ratios[0]);
    QDir(root).removeRecursively();
    if (!bigTrees) {
        return 0;
    }
    if (QStandardPaths::findExecutable("rg").isEmpty()) {
        std::fprintf(stderr, "find_in_files_bench: rg (ripgrep) is needed for the comparison\n");
        return 1;
    }
    // A word of every few hundred header lines.
    const QString word = QStringLiteral("size_t");
    double worstRg = 0;
    for (const auto& [label, bytes] : {std::pair{"100mb", qint64(100) << 20},
                                       std::pair{"1gb", qint64(1) << 30}}) {
        const QString tree = tmp.path() + "/headers";
        qint64 made = 0;
        if (!MakeHeaderTree(tree, bytes, made)) {
            std::fprintf(stderr, "find_in_files_bench: cannot copy /usr/include\n");
            return 1;
        }
        std::printf("%s tree: %.0f MB\n", label, made / 1048576.0);
        const std::vector<CTool> tools{{"rg", "rg", {"-uu", "-nF", word, tree}},
                                       {"grep", "grep", {"-rnF", word, tree}}};
        if (!Compare(ui, tree, word, false, tools, ratios)) {
            return 1;
        }
        std::printf("RESULT find_in_files_vs_rg_%s %.2f x\n", label, ratios[0]);
        std::printf("RESULT find_in_files_vs_grep_%s %.2f x\n", label, ratios[1]);
        worstRg = std::max(worstRg, ratios[0]);
        QDir(tree).removeRecursively();
    }
    std::printf("RESULT find_in_files_vs_rg %.2f x\n", worstRg);
    return 0;
}
