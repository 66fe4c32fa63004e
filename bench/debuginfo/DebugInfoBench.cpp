// Loading the debug information of a large SDCC program (.cdb and .hex), building its line table,
// then 100,000 FindLine and 100,000 FindAddress queries; the indexed implementation against a
// plain scan of the same rules (NaiveDebugInfo), whose results must be identical.
// Load time is reported against the program's size and the project's source count.
//   RESULT debuginfo_load_ms                  load and build of the largest program (goal: < 100 ms)
//   RESULT debuginfo_load_ms_per_kib          the same per KiB of its code
//   RESULT debuginfo_load_ms_1000_sources     the largest program in a project of 1000 sources
#include "debuginfo/CDebugInfo.h"
#include "hex/IntelHex.h"
#include "seam/CHeadlessUi.h"
#include "support/debuginfo/NaiveDebugInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace {

// Generates C modules, compiles and links them with sdcc, and loads the resulting debug
// information repeatedly through the indexed implementation. One fixed set of queries then goes to
// the indexed table and to the naive reference, and no RESULT figure is printed unless their
// entries and answer sums agree. The RESULT figures come from main's own timings; the registered
// benchmarks only add the library's report. Those functions reach the loaded program through
// g_program, so the pointer and the queries must be set before they run.
constexpr int kModules = 8;
// Together with the module count this gives 176 functions of six steps each. Lowering either can
// bring the image under the 40 KiB that main insists on.
constexpr int kFunctionsPerModule = 22;
constexpr int kQueries = 100000;

// Modules of small functions doing byte arithmetic on external data: about 47 KiB of code.
QByteArray ModuleSource(int m)
{
    // The module number is part of each global name, so the modules link together without
    // duplicate symbols.
    QByteArray text =
        QStringLiteral("__xdata unsigned char g%1[16];\n__xdata int w%1;\n").arg(m).toUtf8();
    for (int f = 0; f < kFunctionsPerModule; ++f) {
        text +=
            QStringLiteral("unsigned char f%1_%2(unsigned char a)\n{\n    unsigned char r = a;\n")
                .arg(m)
                .arg(f)
                .toUtf8();
        for (int s = 0; s < 6; ++s) {
            // The constants vary with the step, and the modulo keeps the index inside the 16-byte
            // array. For m=2, f=15, s=3 the text is r += g2[2] * 6, then if (r > 43) r -= 4.
            text += QStringLiteral("    r += g%1[%2] * %3;\n    if (r > %4) {\n        r -= %5;\n  "
                                   "  }\n    w%1 += r;\n")
                        .arg(m)
                        .arg((f + s) % 16)
                        .arg(s + 3)
                        .arg(40 + s)
                        .arg(s + 1)
                        .toUtf8();
        }
        text +=
            QStringLiteral("    g%1[%2] = r ^ a;\n    return r;\n}\n").arg(m).arg(f % 16).toUtf8();
    }
    return text;
}

// True only if sdcc started, ended within five minutes without crashing and returned 0. The file
// names passed in are relative, so they depend on the working directory set here, and the
// compiler's messages go straight to this program's output.
bool Run(const QString& dir, const QStringList& arguments)
{
    QProcess sdcc;
    sdcc.setWorkingDirectory(dir);
    sdcc.setProcessChannelMode(QProcess::ForwardedChannels);
    sdcc.start("sdcc", arguments);
    return sdcc.waitForFinished(300000) && sdcc.exitStatus() == QProcess::NormalExit &&
           sdcc.exitCode() == 0;
}

// Writes and compiles the modules, then links the program of the first 2, 4 and all kModules
// modules: the projects <dir>/big2, big4 and big (big.cdb, big.hex, ...), the largest last.
bool BuildPrograms(const QString& dir, std::vector<DebugProject>& projects)
{
    QFile main(dir + "/main.c");
    if (!main.open(QIODevice::WriteOnly) ||
        main.write("void main(void)\n{\n    while (1) {\n    }\n}\n") < 0) {
        return false;
    }
    main.close();
    for (int m = 0; m < kModules; ++m) {
        const QString name = QStringLiteral("m%1").arg(m);
        QFile source(dir + "/" + name + ".c");
        if (!source.open(QIODevice::WriteOnly) || source.write(ModuleSource(m)) < 0) {
            return false;
        }
        source.close();
        if (!Run(dir, {"--debug", "-mmcs51", "-c", name + ".c"})) {
            return false;
        }
    }
    for (int modules : {2, 4, kModules}) {
        DebugProject project;
        project.directory = dir + "/";
        project.name = modules == kModules ? QStringLiteral("big") : QStringLiteral("big%1").arg(modules);
        project.hexFileName = project.name + ".hex";
        QStringList link = {"--debug", "-mmcs51", "--code-size", "65535", "main.c"};
        for (int m = 0; m < modules; ++m) {
            link << QStringLiteral("m%1.rel").arg(m);
            project.sources << QStringLiteral("m%1.c").arg(m);
        }
        project.sources << "main.c";
        if (!Run(dir, link << "-o" << project.hexFileName)) {
            return false;
        }
        projects.push_back(project);
    }
    return true;
}

// The largest program in a project of `count` sources: the ones it was built from and others
// that hold no code of it (a project's sources are indexed once at each load).
DebugProject WithSources(DebugProject project, int count)
{
    for (int i = static_cast<int>(project.sources.size()); i < count; ++i) {
        project.sources << QStringLiteral("sub/other%1.c").arg(i);
    }
    return project;
}

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Runs the callable exactly once on a clock that never goes back; results leave it through the
// caller's captures.
template <typename F> double Time(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return Milliseconds(std::chrono::steady_clock::now() - start);
}

// Prepared ahead of the timing, so that both implementations answer the same questions and making
// them costs neither any time.
struct Queries {
    std::vector<int> addresses;
    std::vector<std::pair<QString, int>> lines;
};

Queries MakeQueries(const CLineTable& table)
{
    // The fixed seed gives the same queries on every run for the same table. The table must have
    // entries, since the count is used as a divisor; main checks that before the call.
    std::mt19937 random(7);
    Queries q;
    for (int i = 0; i < kQueries; ++i) {
        const LineEntry& e =
            table.Entry(static_cast<int>(random() % static_cast<unsigned>(table.EntryCount())));
        // Half at instruction starts, half anywhere in the code (mostly misses).
        q.addresses.push_back(
            i % 2 ? e.address
                  : static_cast<int>(random() % static_cast<unsigned>(table.CodeTop() + 1)));
        q.lines.emplace_back(e.filename, i % 4 == 3 ? e.line + 100000 : e.line);
    }
    return q;
}

// Sums every answer so that both implementations can be compared and nothing is optimised away.
template <typename T> int64_t RunQueries(const T& t, const Queries& q)
{
    int64_t sum = 0;
    QString file;
    int exact = 0;
    for (int address : q.addresses) {
        sum += t.FindLine(address, file, exact) * 3 + exact + file.size();
    }
    for (const auto& [name, line] : q.lines) {
        sum += t.FindAddress(name, line);
    }
    return sum;
}

// The UI is declared before info, which is constructed with it, and the directory comes first so
// that it is deleted last.
struct Program {
    QTemporaryDir dir;
    DebugProject project;
    CHeadlessUi ui;
    CDebugInfo info{ui};
    Queries queries;
};
// Points to a local of main and owns nothing. The benchmark functions receive only their state, so
// this is how they reach the program.
Program* g_program = nullptr;

void BM_LoadDebugInfo(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_program->info.LoadDebugInfo(g_program->project));
    }
}

void BM_FindLine(benchmark::State& state)
{
    QString file;
    int exact = 0;
    size_t i = 0;
    for (auto _ : state) {
        // The library picks the number of iterations, so the index wraps round the 100,000
        // prepared queries. Lines() is called in each iteration and is part of the measured time.
        benchmark::DoNotOptimize(g_program->info.Lines().FindLine(
            g_program->queries.addresses[i++ % kQueries], file, exact));
    }
}

void BM_FindAddress(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        const auto& [file, line] = g_program->queries.lines[i++ % kQueries];
        benchmark::DoNotOptimize(g_program->info.Lines().FindAddress(file, line));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Program program;
    g_program = &program;
    std::vector<DebugProject> programs;
    if (!program.dir.isValid() || !BuildPrograms(program.dir.path(), programs)) {
        std::fprintf(stderr, "could not build the program with sdcc\n");
        return 1;
    }
    program.project = programs.back();
    // Load time against program size (2, 4 and all modules) and against the project's source
    // count (the largest program in projects of 100 and 1000 sources), each round loading every
    // configuration once in turn; the figures are the medians of the rounds.
    std::vector<DebugProject> configurations = programs;
    configurations.push_back(WithSources(program.project, 100));
    configurations.push_back(WithSources(program.project, 1000));
    CDebugInfo& info = program.info;
    std::vector<std::vector<double>> rounds(configurations.size());
    std::vector<int> codeBytes(configurations.size());
    for (int round = 0; round < 11; ++round) {
        for (size_t c = 0; c < configurations.size(); ++c) {
            rounds[c].push_back(Time([&] {
                if (info.LoadDebugInfo(configurations[c]) != 1) {
                    std::exit(1);
                }
            }));
            codeBytes[c] = info.Lines().CodeTop() + 1;
        }
    }
    std::vector<double> medians;
    for (size_t c = 0; c < configurations.size(); ++c) {
        std::sort(rounds[c].begin(), rounds[c].end());
        medians.push_back(rounds[c][rounds[c].size() / 2]);
        std::printf("load %-5s %5lld sources, %6d bytes of code: %7.2f ms (%.3f ms per KiB)\n",
                    qPrintable(configurations[c].name),
                    static_cast<long long>(configurations[c].sources.size()), codeBytes[c],
                    medians[c], medians[c] * 1024 / codeBytes[c]);
    }
    const size_t largest = programs.size() - 1;
    const double loadMs = medians[largest];
    if (info.LoadDebugInfo(program.project) != 1) {
        return 1;
    }
    const CLineTable& table = info.Lines();
    std::printf("program: code top 0x%x (%d bytes), %zu CDB records, %d line entries\n",
                table.CodeTop(), table.CodeTop() + 1, info.Cdb().Table().size(),
                table.EntryCount());
    if (table.CodeTop() + 1 < 40 * 1024 || table.EntryCount() == 0) {
        std::fprintf(stderr, "the program is smaller than 40 KiB of code\n");
        return 1;
    }
    program.queries = MakeQueries(table);
    int64_t indexedSum = 0;
    const double indexedQueryMs = Time([&] { indexedSum = RunQueries(table, program.queries); });

    // The naive reference: the same records (parsing is shared), a scanned build and scanned
    // queries.
    int64_t naiveSum = 0;
    std::unique_ptr<CNaiveDebugInfo> naive;
    CCdbReader cdb(program.ui);
    const double naiveLoadMs = Time([&] {
        cdb.CdbLoad(program.project);
        auto image = std::make_unique<ProgramImage>();
        const int codeTop = ReadImage(program.project.HexPath(), *image);
        naive = std::make_unique<CNaiveDebugInfo>(
            cdb.Table(), std::vector<uint8_t>(image->begin(), image->begin() + codeTop + 1),
            codeTop);
        naive->BuildLineTable();
    });
    const double naiveQueryMs = Time([&] { naiveSum = RunQueries(*naive, program.queries); });

    bool same = naive->Entries().size() == static_cast<size_t>(table.EntryCount()) &&
                naiveSum == indexedSum;
    for (int i = 0; same && i < table.EntryCount(); ++i) {
        const LineEntry& a = table.Entry(i);
        const LineEntry& b = naive->Entries()[i];
        same = a.address == b.address && a.line == b.line && a.exact == b.exact &&
               a.filename == b.filename && a.next_address == b.next_address &&
               a.sourceIndex == b.sourceIndex;
    }
    if (!same) {
        std::fprintf(stderr, "the indexed and the naive implementation disagree\n");
        return 1;
    }

    benchmark::RegisterBenchmark("BM_LoadDebugInfo", BM_LoadDebugInfo)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FindLine", BM_FindLine);
    benchmark::RegisterBenchmark("BM_FindAddress", BM_FindAddress);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double indexedMs = loadMs + indexedQueryMs;
    const double naiveMs = naiveLoadMs + naiveQueryMs;
    std::printf("indexed: load and build %.2f ms, %d queries %.2f ms\n", loadMs, 2 * kQueries,
                indexedQueryMs);
    std::printf("naive:   load and build %.2f ms, %d queries %.2f ms\n", naiveLoadMs, 2 * kQueries,
                naiveQueryMs);
    // The naive rules are a check of the results, not a goal: their ratio is shown, not a RESULT.
    std::printf("naive / indexed: %.1f x\n", naiveMs / indexedMs);
    std::printf("RESULT debuginfo_load_ms_per_kib %.3f ms\n", loadMs * 1024 / codeBytes[largest]);
    std::printf("RESULT debuginfo_load_ms_1000_sources %.2f ms\n", medians.back());
    std::printf("RESULT debuginfo_load_ms %.2f ms\n", loadMs);
    return 0;
}
