// Watches of a program the host's SDCC compiles at set-up: the lookups against the addresses of
// the linker's map, then a debug session on rariro-sim that stops in a function and refreshes
// every kind of watch through the real sequencer.
#include "TestEnvironment.h"
#include "debuginfo/CDebugInfo.h"
#include "debuginfo/CSymbolLookup.h"
#include "debuginfo/CWatchModel.h"
#include "support/link/LinkStack.h"
#include "support/link/LinkStandIns.h"
#include "support/link/SimulatorProcess.h"
#include "workspace/CProjectFile.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace LinkTest;
using KorvanTest::WaitUntil;

namespace {

// Base name of the source, hex and map files and of the project. SDCC also builds it into the
// module part of local symbols, so the literal "Lwatchdemo.scale$factor$1_0$1" in the lookup test
// has to change with it.
const QString kName = QStringLiteral("watchdemo");

// The values stored here are the ones the session test expects, so edit both together: samples[5]
// is 5 * 3 = 15 and samples[12] is 36. BreakLine() finds the stop by the text "break here", which
// must not turn up on an earlier line. The closing endless loop keeps main() from returning.
constexpr const char* kSource = R"(/* Watches of every kind. */
struct point {
    int x;
    unsigned char y;
    unsigned char tag[4];
};

struct point origin;
struct point *cursor;
unsigned char samples[16];
int total;
__idata unsigned char inner[4];
__xdata long outer;

int scale(int value, int factor)
{
    int result = 0; /* break here */
    while (factor-- > 0) {
        result += value;
    }
    return result;
}

void main(void)
{
    unsigned char i;
    origin.x = 0x1234;
    origin.y = 0xFE;
    origin.tag[2] = 0xA5;
    cursor = &origin;
    for (i = 0; i < sizeof samples; i++) {
        samples[i] = i * 3;
    }
    inner[1] = 0x5A;
    outer = 0x12345678;
    total = -300;
    total += scale(7, 3);
    for (;;) {
    }
}
)";

// The program, built once for the suite: its directory, and the map's symbol addresses.
struct Program {
    // Deleted with everything SDCC wrote when the Program is destroyed, so the Program has to
    // outlive each test that loads its debug records or hex image.
    QTemporaryDir dir;
    std::map<QString, int> symbols;  // "_origin", "Lwatchdemo.scale$factor$1_0$1", ...
    QString failure;                 // why it could not be built; empty when it was
    bool skipped = false;            // no SDCC on this host
};

// Takes a symbol from each map line that holds an optional area letter, eight upper-case hex
// digits and a name followed by white space. "C:   00000062  _scale  watchdemo" would give
// {"_scale", 0x62}; headings and other lines don't match and are passed over.
std::map<QString, int> ReadMap(const QString& path)
{
    static const QRegularExpression kSymbol(
        QStringLiteral("^\\s*(?:[A-Z]:\\s+)?([0-9A-F]{8})\\s+(\\S+)\\s"));
    std::map<QString, int> symbols;
    for (const QString& line : QString::fromLatin1(KorvanTest::ReadFile(path)).split(u'\n')) {
        const auto m = kSymbol.match(line);
        if (m.hasMatch()) {
            // emplace keeps the first address when a name is listed again.
            symbols.emplace(m.captured(2), m.captured(1).toInt(nullptr, 16));
        }
    }
    return symbols;
}

// Returns a Program in every case, not null: a missing compiler sets skipped, and a failed write
// or compile sets failure. SetUp() turns the first into a skipped test and the second into a
// failed one.
std::unique_ptr<Program> BuildProgram()
{
    auto program = std::make_unique<Program>();
    const QString sdcc = QStandardPaths::findExecutable(QStringLiteral("sdcc"));
    if (sdcc.isEmpty()) {
        program->skipped = true;
        return program;
    }
    const QString source = program->dir.filePath(kName + ".c");
    if (!KorvanTest::WriteFile(source, kSource)) {
        program->failure = "cannot write " + source;
        return program;
    }
    QProcess process;
    process.setWorkingDirectory(program->dir.path());
    // --debug makes SDCC write the debug records that LoadDebugInfo() needs, and -mmcs51 selects
    // the 8051. The file names are relative, so the working directory set above is what puts all
    // output into the temporary directory.
    process.start(sdcc, {"--debug", "-mmcs51", kName + ".c", "-o", kName + ".hex"});
    // waitForFinished() is false both when the compiler doesn't start and when it takes more than
    // 60 seconds, so the exit code is looked at only after a finished run.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        program->failure = "sdcc failed: " + QString::fromLatin1(process.readAllStandardError());
        return program;
    }
    program->symbols = ReadMap(program->dir.filePath(kName + ".map"));
    return program;
}

// Loads the debug records of the compiled program into a fresh reader for each test. The program
// itself is static and shared by the tests of a suite. WatchSessionTest inherits the suite set-up,
// so its suite compiles the program again after this one has released it.
class WatchSdccTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s_program = BuildProgram(); }
    static void TearDownTestSuite() { s_program.reset(); }

    void SetUp() override
    {
        // Tested before failure, so a host without SDCC reports a skip and not an error.
        if (s_program->skipped) {
            GTEST_SKIP() << "sdcc is not installed";
        }
        ASSERT_TRUE(s_program->failure.isEmpty()) << s_program->failure.toStdString();
        m_readerUi.SetOutputSink({});
        m_readerUi.SetErrorSink({});
        DebugProject project;
        project.directory = s_program->dir.path() + u'/';
        project.name = kName;
        project.hexFileName = kName + ".hex";
        project.sources = {kName + ".c"};
        ASSERT_EQ(1, m_info.LoadDebugInfo(project));
        m_record.m_name = kName;
        m_record.m_directory = project.directory;
    }

    // The address the linker gave a symbol (-1 when the map does not list it).
    static int MapAddress(const QString& symbol)
    {
        const auto it = s_program->symbols.find(symbol);
        return it == s_program->symbols.end() ? -1 : it->second;
    }
    static QString SourcePath() { return s_program->dir.filePath(kName + ".c"); }
    // The 1-based line of the program marked "break here".
    static int BreakLine()
    {
        const QList<QByteArray> lines = QByteArray(kSource).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].contains("break here")) {
                return static_cast<int>(i) + 1;
            }
        }
        return -1;
    }

    static inline std::unique_ptr<Program> s_program;
    CHeadlessUi m_readerUi;
    // Declaration order matters from here on: m_info needs m_readerUi, m_lookup is built from
    // m_info's records, and m_project is built from m_record.
    CDebugInfo m_info{m_readerUi};
    std::atomic<int> m_pc{0};
    // The program counter is read at each call, so storing another value in m_pc is enough to
    // change which locals are in scope.
    CSymbolLookup m_lookup{m_info.Cdb(), [this] { return m_pc.load(); }};
    CProjectRecord m_record;
    CProjectFile m_project{m_record};
};

TEST_F(WatchSdccTest, LookupsGiveTheLinkersAddresses)
{
    // Areas follow the qualifiers in the source: 1 for plain data, 2 for __idata, 3 for __xdata.
    // The size of origin is 2 + 1 + 4 = 7 bytes, and a generic pointer such as cursor takes 3.
    const struct {
        const char* name;
        int size;
        int area;
        int kind;
    } rows[] = {
        {"origin", 7, 1, SymbolInfo::kPlain},   {"cursor", 3, 1, SymbolInfo::kPlain},
        {"samples", 16, 1, SymbolInfo::kArray}, {"total", 2, 1, SymbolInfo::kPlain},
        {"inner", 4, 2, SymbolInfo::kArray},    {"outer", 4, 3, SymbolInfo::kPlain},
    };
    m_pc = MapAddress("_main");
    for (const auto& row : rows) {
        // SDCC puts an underscore before C names in the map, while the lookup takes the plain
        // name.
        const int address = MapAddress(QStringLiteral("_") + row.name);
        ASSERT_GE(address, 0) << row.name;
        EXPECT_EQ(m_lookup.LookUp(row.name), (SymbolInfo{row.size, row.area, address, row.kind}))
            << row.name;
    }
    // The second parameter lives in the overlay area while scale() runs, and only then.
    const int factor = MapAddress("Lwatchdemo.scale$factor$1_0$1");
    ASSERT_GE(factor, 0);
    EXPECT_FALSE(m_lookup.LookUp("factor").Found());
    // One past the entry address, so the counter is inside scale() and no longer in main().
    m_pc = MapAddress("_scale") + 1;
    EXPECT_EQ(m_lookup.LookUp("factor"), (SymbolInfo{1, 1, factor, SymbolInfo::kPlain}));
    EXPECT_FALSE(m_lookup.LookUp("i").Found());  // main's loop counter lives in a register
}

// A session that runs the program to the breakpoint in scale() and, on the stop, refreshes the
// watches of the workspace as the debugger does.
class WatchSessionTest : public WatchSdccTest {
protected:
    void SetUp() override
    {
        // A skip or a failed assertion leaves only the base SetUp(), so the outcome has to be
        // tested here before the session is wired up.
        WatchSdccTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_stack.UseSessionSettings();
        m_stack.targetImagePath = s_program->dir.filePath(kName + ".hex");
        m_model.SetSessionActive([] { return true; });
        LinkViews views = m_stand.Views();
        views.lines = &m_info.Lines();
        views.watches = &m_model;
        views.variables = &m_lookup;
        views.programCounter = &m_stand.session;
        views.session = &m_stand.session;
        m_stack.sequencer.SetViews(views);
        m_stack.link.SetSessionHooks(&m_stand.session);
        m_stack.ui.RegisterHandOver("RefreshWatches", [this] { m_model.AddProjectWatches(); });
        // On the stop's program counter: the watch reads, then the end of the refresh.
        m_stand.session.m_onProgramCounter = [this](const QString& reply) {
            // Skips the two leading characters of the reply and reads four hex digits: "+$0123..."
            // gives 0x0123. It is stored before the refresh is handed over, because factor is
            // found only while the counter is in scale().
            m_pc = reply.mid(2, 4).toInt(nullptr, 16);
            m_stack.ui.HandOver(IUserInterface::HandOverCommand, "RefreshWatches");
            m_stack.sequencer.QueueCommand("ProcessingEnding");
        };
    }
    void TearDown() override
    {
        // GoogleTest calls this after a skipped set-up too. The callback goes first because it
        // captures this fixture; then the worker is asked to stop and waited for, and only after
        // that does the simulator end.
        m_stack.ui.RegisterHandOver("RefreshWatches", {});
        m_stack.sequencer.RequestStop();
        m_stack.sequencer.WaitForWorker();
        m_sim.Stop();
    }

    // Its assertions return from this method alone, so the caller has to check HasFatalFailure()
    // afterwards. The breakpoint is set before ResetAndRun starts the program.
    void RunToBreakpoint()
    {
        ASSERT_TRUE(m_sim.Start()) << m_sim.Output().toStdString();
        m_stack.settings.m_COM = m_sim.LinkPath();
        ASSERT_TRUE(m_stack.StartSession(
            {"Test_r", "TC", "TD", "TestRST", "SetPll", "SetRom", "SetRam", "SetClock", "SetReset",
             QStringLiteral("Break %1:%2").arg(SourcePath()).arg(BreakLine()), "ResetAndRun"}));
        // ProcessingEnding is queued after the refresh has been handed over, so its arrival marks
        // the end of the stop. The wait gives up after 20 seconds and prints the events seen.
        ASSERT_TRUE(WaitUntil([&] { return m_stand.session.Saw("ProcessingEnding"); }, 20000))
            << m_stand.session.Events().join(' ').toStdString();
    }
    QStringList Row(const QString& expression) const
    {
        const auto& items = m_model.Items();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].expression == expression) {
                // The model's rows are one ahead of its items: item 0 is shown in row 1.
                const int row = static_cast<int>(i) + 1;
                return {m_model.Cell(row, 1), m_model.Cell(row, 2)};
            }
        }
        // A single entry can't equal the two cells a test expects, so a missing row fails with a
        // readable text.
        return {"<no row>"};
    }

    CSimulatorProcess m_sim;  // ends last, after the port is closed
    CStandIns m_stand;
    CLinkStack m_stack;
    CWatchModel m_model{m_lookup, m_project, m_stack.sequencer, m_stack.link};
};

TEST_F(WatchSessionTest, StopInAFunctionShowsEveryKindOfWatch)
{
    const int origin = MapAddress("_origin");
    const int samples = MapAddress("_samples");
    ASSERT_GE(origin, 0);
    ASSERT_GE(samples, 0);
    // The bits in brackets are those of the lowest byte: -300 is 0xFED4 in 16 bits, and 0xD4 is
    // 11010100. The tag array starts 3 bytes into origin, after the int and the char.
    const struct {
        const char* expression;
        QStringList shown;
    } rows[] = {
        {"total", {"0xfed4 (11010100b)", "-300"}},           // before scale() returns
        {"outer", {"0x12345678 (01111000b)", "305419896"}},  // external RAM
        {"factor", {"0x3 (00000011b)", "3"}},                // scale()'s parameter
        // A generic pointer to data memory: the address, and the area its tag byte names.
        {"cursor", {QStringLiteral("0x%1 (idata)").arg(origin, 4, 16, QChar(u'0')), "pointer"}},
        {"origin", {QStringLiteral("0x%1[] data").arg(origin, 0, 16), "struct"}},
        {"samples", {QStringLiteral("0x%1[] data").arg(samples, 0, 16), "array"}},
        {"origin.x", {"0x1234 (00110100b)", "4660"}},
        {"cursor->y", {"0xfe (11111110b)", "254"}},
        {"samples[5]", {"0xf (00001111b)", "15"}},
        {"samples[0x0c]", {"0x24 (00100100b)", "36 '$'"}},
        {"inner[1]", {"0x5a (01011010b)", "90 'Z'"}},  // idata
        {"origin.tag", {QStringLiteral("0x%1[] data").arg(origin + 3, 0, 16), "array"}},
        {"missing", {"??", "??"}},
    };
    // Added before the session runs, since the refresh at the stop takes its expressions from the
    // project.
    for (const auto& row : rows) {
        ASSERT_TRUE(m_project.AddWatchExpression(row.expression));
    }
    RunToBreakpoint();
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(m_pc.load(), m_info.Lines().FindAddress(kName + ".c", BreakLine()));
    for (const auto& row : rows) {
        EXPECT_EQ(Row(row.expression), row.shown) << row.expression;
    }
    EXPECT_EQ(m_stack.sequencer.CurrentCommand(), "");
    // The stop leaves the session open; the worker goes on until TearDown() asks it to end.
    EXPECT_TRUE(m_stack.sequencer.WorkerRunning());
}

}  // namespace
