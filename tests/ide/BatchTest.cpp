// `brisolt --batch` as CI runs it: the program started with a macro file, its exit code, what it
// prints, the macro log and the JUnit report; against rariro-sim for the debugging macros.
#include "TestEnvironment.h"
#include "ide/CBatchFrontEnd.h"
#include "macro/CMacroEngine.h"
#include "support/link/SimulatorProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Starts `brisolt` as a child process and judges each run by its exit code, its merged output and
// the macro log it leaves. CBatch owns a temporary directory that holds the macro, the system
// directory and the TMPDIR of the child, and every run goes through its RunArguments. A table of
// small macros covers the language without a target; the session fixtures add a simulator and a
// copy of a sample, and must write option.ini before the run. The unit-test sample starts no
// simulator in its fixture. Only the test of the default time limit calls the argument parser
// directly, in this process.
const QString kBrisolt = QStringLiteral(KORVAN_BIN_DIR "/brisolt");
const QString kSamples = QStringLiteral(KORVAN_SAMPLES);

// Creates the missing parent folders first, so callers can name nested paths such as
// tree/b/c/three.tvp. The file is opened without text mode, which leaves the \r\n of the workspace
// and option files as written. The ASSERT ends only this helper: after a failure to open, the
// calling test goes on.
void WriteText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text);
}

struct BatchResult {
    // Stays -1 when waitForFinished fails and becomes -2 when the program crashed, so neither case
    // can be taken for the 0, 1 or 2 the tests expect.
    int exitCode = -1;
    QString output;  // standard output and error
    // Stays empty when the run had to be killed, since RunArguments returns before it reads the
    // file.
    QString log;     // the macro log
};

// One object is one directory, removed with the object. Runs on the same object share the system
// directory and the project files, so a later run meets what an earlier one left.
class CBatch {
public:
    CBatch() { QDir().mkpath(SystemDir()); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString SystemDir() const { return m_dir.filePath(QStringLiteral("system")); }

    // Overwrites run.mac on each call. Messages about the outermost macro therefore name run.mac,
    // which the table below expects as "@run.mac".
    BatchResult Run(const QByteArray& macro, const QStringList& extra = {})
    {
        WriteText(Path("run.mac"), macro);
        return RunArguments(QStringList{"--batch", Path("run.mac")} + extra);
    }
    BatchResult RunArguments(const QStringList& arguments)
    {
        QProcess brisolt;
        // Starts from the environment of the test, so that PATH and the rest still reach the
        // program and the tools it calls; just the two variables below are replaced.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KORVAN_SYSTEM_DIR", SystemDir());
        // A simulator the program starts makes its link in here, where SimulatorsLeft looks.
        QDir().mkpath(TempDir());
        environment.insert("TMPDIR", TempDir());
        brisolt.setProcessEnvironment(environment);
        // Left empty, the child inherits the working directory of the test process.
        if (!m_workingDirectory.isEmpty()) {
            brisolt.setWorkingDirectory(m_workingDirectory);
        }
        // Both channels land in one buffer, so a check on the output cannot tell standard output
        // from standard error.
        brisolt.setProcessChannelMode(QProcess::MergedChannels);
        brisolt.start(kBrisolt, arguments);
        BatchResult result;
        // Three minutes, longer than the --timeout values of 1, 2, 60 and 120 s used below, so
        // there the program's own limit acts first. A run without the option has an hour by
        // default, and then this wait is what cuts it short. It also returns false at once when
        // the program could not be started.
        if (!brisolt.waitForFinished(180000)) {
            brisolt.kill();
            // Collects the killed process, so that readAll below gets everything it printed and no
            // running child is left to the QProcess destructor.
            brisolt.waitForFinished();
            result.output = "did not end: " + QString::fromLocal8Bit(brisolt.readAll());
            return result;
        }
        // exitCode() means nothing after a crash, hence the separate value -2.
        result.exitCode = brisolt.exitStatus() == QProcess::NormalExit ? brisolt.exitCode() : -2;
        result.output = QString::fromLocal8Bit(brisolt.readAll());
        result.log = QString::fromLocal8Bit(KorvanTest::ReadFile(SystemDir() + "/macro.txt"));
        return result;
    }

    QString TempDir() const { return m_dir.filePath(QStringLiteral("tmp")); }
    // Relies on the TMPDIR that RunArguments sets: simulators of other tests or of the user have
    // their links elsewhere and do not count.
    QList<int> SimulatorsLeft() const { return KorvanTest::SimulatorsUnder(TempDir()); }
    void SetWorkingDirectory(const QString& directory) { m_workingDirectory = directory; }

private:
    QTemporaryDir m_dir;
    QString m_workingDirectory;
};

// ---- macros without a target ----

struct MacroCase {
    // Also becomes the suffix of the test name, so it must be unique and made of letters, digits
    // and underscores, as googletest demands.
    const char* name;
    QByteArray macro;  // "@" stands for the run's directory with a trailing separator
    int exitCode;
    // Each text must be in the log and in the printed output as well; "@" is expanded as in the
    // macro.
    QStringList logHas;
    // Looked for in the log alone, and without expanding "@".
    QStringList logLacks;
    QStringList outputHas = {};  // standard output or error
    // googletest finds this by its name and prints the case name in failure messages; without it
    // the bytes of the struct would appear.
    friend void PrintTo(const MacroCase& c, std::ostream* os) { *os << c.name; }
};

class BatchMacroTest : public testing::TestWithParam<MacroCase> {};

// Each case gets its own CBatch, so the files one macro leaves cannot influence another. All
// helper files are written for every case, used or not, which keeps the table free of set-up.
TEST_P(BatchMacroTest, RunsTheMacroAndExitsWithItsOutcome)
{
    const MacroCase& c = GetParam();
    CBatch batch;
    // absolutePath() gives no trailing separator, so exactly one is added: "@nested.mac" becomes
    // "<directory>/nested.mac". The log is compared literally, and a doubled separator would break
    // the match.
    const QByteArray dir = QDir(batch.Path("")).absolutePath().toLocal8Bit() + "/";
    // A nested macro and a tree of three workspaces for the cases that use them.
    WriteText(batch.Path("nested.mac"), "AddWatch,inner\n");
    // The command after the unknown one shows whether the rest of a nested macro is dropped; its
    // watch must not appear in the log.
    WriteText(batch.Path("bad.mac"), "AddWatch,inner\nFrobnicate\nAddWatch,skipped\n");
    // run.mac opens deeper.mac, which is the one level allowed; the OpenMacro in here would be the
    // second.
    WriteText(batch.Path("deeper.mac"), "OpenMacro," + batch.Path("nested.mac").toLocal8Bit());
    for (const char* workspace : {"tree/a/one.tvp", "tree/b/two.tvp", "tree/b/c/three.tvp"}) {
        // A workspace without sources is enough for the search, which reports paths and builds
        // nothing.
        WriteText(batch.Path(workspace), "[source file]\r\ncount=0\r\n");
    }
    QByteArray macro = c.macro;
    // Must come before the run, because the program itself gives "@" no such meaning.
    macro.replace('@', dir);
    // A command that waits for ever shows as a time-out rather than a hung test.
    const BatchResult result = batch.Run(macro, {"--timeout", "60"});
    // The output is attached because the exit code alone does not tell which command failed.
    EXPECT_EQ(c.exitCode, result.exitCode) << result.output.toStdString();
    for (const QString& text : c.logHas) {
        EXPECT_TRUE(result.log.contains(QString(text).replace('@', dir)))
            << text.toStdString() << " not in\n"
            << result.log.toStdString();
        EXPECT_TRUE(result.output.contains(QString(text).replace('@', dir)));
    }
    for (const QString& text : c.logLacks) {
        EXPECT_FALSE(result.log.contains(text)) << text.toStdString();
    }
    for (const QString& text : c.outputHas) {
        EXPECT_TRUE(result.output.contains(QString(text).replace('@', dir)))
            << text.toStdString() << " not in\n"
            << result.output.toStdString();
    }
}

// The fields are name, macro, exit code, log texts, absent log texts and output texts. In Loop the
// body runs once before the first LoopEnd, which then counts 2, 1, 0: three rounds for
// LoopStart,3. RecordBack,2 goes to the second command after itself, so b is passed over and c
// runs. An unknown command ends the outermost macro, but inside a nested one it ends just that
// macro and the outer goes on, still with exit code 1. The tree case needs four searches: three
// hits, then "not found", which after a hit is no failure.
INSTANTIATE_TEST_SUITE_P(
    Macros, BatchMacroTest,
    testing::Values(
        MacroCase{"Loop",
                  "LoopStart,3\nAddWatch,x\nLoopEnd\n",
                  0,
                  {"MACRO : LoopEnd,2\nMACRO : AddWatch,x\nMACRO : LoopEnd,1\nMACRO : AddWatch,x\n"
                   "MACRO : LoopEnd,0\nMACRO : Close \n"},
                  {}},
        MacroCase{"RecordBack",
                  "AddWatch,a RecordBack,2 AddWatch,b AddWatch,c",
                  0,
                  {"MACRO : AddWatch,a\nMACRO : RecordBack,2\nMACRO : AddWatch,c\n"},
                  {"AddWatch,b"}},
        MacroCase{"NestedMacroReturns",
                  "OpenMacro,@nested.mac\nAddWatch,after\n",
                  0,
                  {"MACRO : OpenMacro,@nested.mac\nMACRO : AddWatch,inner\nMACRO : AddWatch,after"},
                  {}},
        MacroCase{"FindProjectWalksTheTree",
                  "FindProject,@tree\nFindNextProject\nFindNextProject\nFindNextProject\n",
                  0,
                  {"- Find Project : @tree/a/one.tvp\n", "- Find Project : @tree/b/two.tvp\n",
                   "- Find Project : @tree/b/c/three.tvp\n", "- not found\n"},
                  {}},
        MacroCase{"UnknownCommand",
                  "AddWatch,x\nFrobnicate\nAddWatch,y\n",
                  1,
                  {"MACRO : Frobnicate\nMACRO : Close \n"},
                  {"AddWatch,y"}},
        MacroCase{"UnknownFirstCommandLogsNoClose",
                  "Frobnicate\n",
                  1,
                  {"MACRO : Frobnicate\n"},
                  {"Close"}},
        MacroCase{"TabsSeparateCommands",
                  "AddWatch,a\tAddWatch,b\n",
                  0,
                  {"MACRO : AddWatch,a\nMACRO : AddWatch,b\n"},
                  {}},
        // Failures the macro goes on after still fail the run.
        MacroCase{"MissingNestedMacro",
                  "OpenMacro,@missing.mac\nAddWatch,after\n",
                  1,
                  {"MACRO : OpenMacro,@missing.mac\n", "MACRO : AddWatch,after\n"},
                  {},
                  {"@run.mac: OpenMacro,@missing.mac: cannot read the macro file @missing.mac"}},
        MacroCase{"UnknownCommandInANestedMacro",
                  "OpenMacro,@bad.mac\nAddWatch,after\n",
                  1,
                  {"MACRO : Frobnicate\n", "MACRO : AddWatch,after\n"},
                  {"AddWatch,skipped"},
                  {"@bad.mac: Frobnicate: unknown command"}},
        MacroCase{"TwoLevelsOfNesting",
                  "OpenMacro,@deeper.mac\nAddWatch,after\n",
                  1,
                  {"MACRO : AddWatch,inner\n"},
                  {},
                  {"@deeper.mac: OpenMacro,@nested.mac: a second level of nesting"}},
        MacroCase{"FindProjectBelowAMissingRoot",
                  "FindProject,@nowhere\n",
                  1,
                  {"- not found\n"},
                  {},
                  {"no workspace file below @nowhere/"}},
        MacroCase{"OpenProjectOfAMissingWorkspace",
                  "OpenProject,@nowhere,demo\nCloseProject\n",
                  1,
                  {"MACRO : CloseProject\n"},
                  {},
                  {"cannot open the workspace @nowhere/demo.tvp"}},
        // A command that cannot be issued fails its check at once instead of waiting.
        MacroCase{"BuildWithoutAWorkspace",
                  "Build\nAddWatch,x\n",
                  1,
                  {"MACRO : Build\nMACRO : BUILD_ERROR \nMACRO : Close \n"},
                  {"AddWatch,x", "did not end"}},
        MacroCase{"WriteFlashWithoutAWorkspace",
                  "WriteFlash\n",
                  1,
                  {"MACRO : WriteFlash\nMACRO : WRITEFLASH_ERROR \nMACRO : Close \n"},
                  {}}),
    [](const testing::TestParamInfo<MacroCase>& info) { return std::string(info.param.name); });

// The clock also covers the start of the program, so only the lower bound of 1000 ms for Wait,1
// can be checked; an upper one would depend on the machine.
TEST(BatchTest, WaitHoldsTheNextCommandBack)
{
    CBatch batch;
    QElapsedTimer clock;
    clock.start();
    const BatchResult result = batch.Run("Wait,1\nAddWatch,x\n");
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_EQ(0, result.exitCode) << result.output.toStdString();
    EXPECT_TRUE(result.log.contains("MACRO : Wait,1\nMACRO : AddWatch,x\n"));
}

TEST(BatchTest, BadUsageAndUnreadableMacrosExitWithTwo)
{
    CBatch batch;
    // The option without its macro file.
    EXPECT_EQ(2, batch.RunArguments({"--batch"}).exitCode);
    EXPECT_EQ(2, batch.RunArguments({"--batch", batch.Path("missing.mac")}).exitCode);
    EXPECT_EQ(2, batch.RunArguments({"--batch", batch.Path("")}).exitCode);  // a directory
    EXPECT_EQ(2, batch.RunArguments({"--batch", "x.mac", "--timeout", "soon"}).exitCode);
    // Up to a day; beyond that refused, not wrapped into an instant or missing limit.
    for (const char* seconds : {"86401", "2147484", "4294967296"}) {
        // 86401 is one past the limit. 2147484 s are 2147484000 ms, just above the 2147483647 a
        // signed 32-bit number holds. 4294967296 is 2^32, which cut to 32 bits would be 0, the
        // value that means no limit.
        EXPECT_EQ(2, batch.RunArguments({"--batch", "x.mac", "--timeout", seconds}).exitCode)
            << seconds;
    }
    // The largest accepted value, run for real: 86400 s are 86400000 ms, which fit into 32 bits.
    // The run ends as soon as its one command is done.
    const BatchResult day = batch.Run("AddWatch,x\n", {"--timeout", "86400"});
    EXPECT_EQ(0, day.exitCode) << day.output.toStdString();
    EXPECT_EQ(2, batch.RunArguments({"--frobnicate"}).exitCode);
    EXPECT_EQ(2, batch.RunArguments({"--batch", "x.mac", "--timeout", "-1"}).exitCode);
    // A macro past the size limit is refused whole, with the reason, before anything runs.
    QByteArray huge;
    // Ends with the first size above the limit, at most one 45-byte line past it. The size follows
    // the program's constant, but the message checked below spells out 4 MiB, so a change of the
    // constant needs both.
    while (huge.size() <= kMacroFileMaxBytes) {
        huge += "AddWatch,a_rather_long_watch_expression_name\n";
    }
    // Has to be an ASSERT: a missing macro file gives exit code 2 as well, and the exit code check
    // would then pass for the wrong reason.
    ASSERT_TRUE(KorvanTest::WriteFile(batch.Path("huge.mac"), huge));
    const BatchResult refused = batch.RunArguments({"--batch", batch.Path("huge.mac")});
    EXPECT_EQ(2, refused.exitCode);
    EXPECT_TRUE(refused.output.contains("larger than 4 MiB")) << refused.output.toStdString();
}

// An unattended run ends within the hour unless told otherwise.
TEST(BatchTest, TimeOutIsAnHourByDefaultAndZeroMeansNone)
{
    QString error;
    // Parsing in this process shows the limit that was chosen without waiting for it to pass.
    const auto plain = BatchFrontEnd::Parse({"--batch", "x.mac"}, &error);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->timeoutSeconds, 3600);
    const auto unlimited = BatchFrontEnd::Parse({"--batch", "x.mac", "--timeout", "0"}, &error);
    ASSERT_TRUE(unlimited.has_value());
    // Zero is kept as it is and not replaced by the default, which tells "no limit" from "not
    // given".
    EXPECT_EQ(unlimited->timeoutSeconds, 0);
    EXPECT_FALSE(BatchFrontEnd::Parse({"--batch", "x.mac", "--timeout", "-5"}, &error));
    // Belongs to the refused -5 just above; it has to be read before a later Parse call can write
    // to the same string.
    EXPECT_EQ(error, "--timeout needs a number of seconds from 0 (no limit) to 86400 (a day)");
    // The last accepted and the first refused value, side by side, pin the limit to the second.
    EXPECT_TRUE(BatchFrontEnd::Parse({"--batch", "x.mac", "--timeout", "86400"}, &error));
    EXPECT_FALSE(BatchFrontEnd::Parse({"--batch", "x.mac", "--timeout", "86401"}, &error));
}

// ---- debugging macros on the bundled sample against the simulator ----

class BatchSessionTest : public testing::Test {
protected:
    // SetUp calls this, so a derived fixture can change how the simulator starts. An override
    // replaces the whole list and must name the device again.
    virtual QStringList SimulatorArguments() const { return {"--device", "ZENVA21"}; }
    void SetUp() override
    {
        // The simulator has to run first, since option.ini below needs the path of its link.
        ASSERT_TRUE(m_sim.Start(SimulatorArguments())) << m_sim.Output().toStdString();
        // The trailing separator is part of the value; file names are simply appended to it here
        // and in the tests.
        m_project = QDir(m_batch.Path("demo")).absolutePath() + "/";
        QDir().mkpath(m_project);
        ASSERT_TRUE(QFile::copy(kSamples + "/demo/main.c", m_project + "main.c"));
        // The shipped workspace has its breakpoint on the put_hex(total) line.
        ASSERT_TRUE(QFile::copy(kSamples + "/demo/demo.tvp", m_project + "demo.tvp"));
        // COM= leads the program to the simulator started above instead of one it would start
        // itself. The file has to be in place before the first Run.
        WriteText(m_batch.SystemDir() + "/option.ini",
                  "[Option]\r\nCOM=" + m_sim.LinkPath().toLocal8Bit() +
                      "\r\nBAUDRATE=57600\r\nCLOCKFINAL=0100E1C5C7\r\nEMULROM=0\r\nEMULRAM=0\r\n"
                      "EMULCLOCK=0\r\nEMULRESET=0\r\n");
    }
    QByteArray Macro(const QString& path)
    {
        // The shipped macro opens the workspace beside it; this one runs from elsewhere.
        QByteArray text = KorvanTest::ReadFile(path);
        // "OpenProject,.," followed by a name becomes "OpenProject,<project directory>/," and the
        // same name. Run writes the text to run.mac outside the project, where "." would not find
        // the workspace. A text without this exact form is returned unchanged.
        return text.replace("OpenProject,.,", "OpenProject," + m_project.toLocal8Bit() + ",");
    }

    // Declared before m_batch and so destroyed after it: the simulator is there for as long as any
    // run can use it.
    LinkTest::CSimulatorProcess m_sim;
    CBatch m_batch;
    QString m_project;
};

// A new user: the sample as shipped, copied anywhere, its macro run from another directory on a
// fresh system directory (no option.ini), twice; the simulator the program started goes with it.
TEST(BatchNewUserTest, TheShippedDemoMacroRunsAsItIsOnTheDefaultSimulator)
{
    CBatch batch;
    // Ends with a separator, so the file names can be appended directly.
    const QString copy = batch.Path("anywhere/demo/");
    for (const char* name : {"main.c", "demo.tvp", "demo.mac"}) {
        ASSERT_TRUE(QDir().mkpath(copy));
        ASSERT_TRUE(QFile::copy(kSamples + "/demo/" + name, copy + name)) << name;
    }
    QDir().mkpath(batch.Path("elsewhere"));
    // With the program started from a directory that holds no workspace, the "." in the shipped
    // macro can only work if it is taken relative to the macro file.
    batch.SetWorkingDirectory(batch.Path("elsewhere"));
    // The second run meets the workspace as saved and the files built by the first, and must still
    // pass. A failed first run ends the test at the ASSERT.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const BatchResult result =
            batch.RunArguments({"--batch", copy + "demo.mac", "--junit", batch.Path("report.xml")});
        ASSERT_EQ(0, result.exitCode) << result.output.toStdString();
        // 0x4D8 is 4 * 256 + 13 * 16 + 8 = 1240, the value of total at the breakpoint.
        EXPECT_TRUE(result.log.contains("MACRO : ASSERT,total,0x4D8\nMACRO : Next\n"));
        EXPECT_TRUE(result.output.contains("Target: simulated Rariro52 (rariro-sim, -G DO80Z520)"))
            << result.output.toStdString();
        EXPECT_TRUE(result.output.contains("Flash writing"));
        EXPECT_FALSE(KorvanTest::ReadFile(batch.Path("report.xml")).contains("<failure"));
        // Checked right after the program has ended, without waiting: its simulator must be gone
        // by then, and the check below wants its link removed too.
        EXPECT_EQ(batch.SimulatorsLeft(), QList<int>{});
        EXPECT_EQ(QDir(batch.TempDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{});
    }
    // The workspace keeps the device the debug session needs for the next run.
    EXPECT_TRUE(KorvanTest::ReadFile(copy + "demo.tvp").contains("Device=-G DO80Z520"));
}

TEST_F(BatchSessionTest, TheDemoMacroPassesWithItsReport)
{
    const BatchResult result =
        m_batch.Run(Macro(kSamples + "/demo/demo.mac"), {"--junit", m_batch.Path("report.xml")});
    ASSERT_EQ(0, result.exitCode) << result.output.toStdString();
    EXPECT_TRUE(result.log.contains("MACRO : ASSERT,total,0x4D8\nMACRO : Next\n"));
    EXPECT_TRUE(result.output.contains("Flash writing"));
    // Close comes last, which shows that the macro ran to its end and was not cut off after the
    // checks above.
    EXPECT_TRUE(result.log.endsWith("MACRO : Close \n"));
    QXmlStreamReader xml(KorvanTest::ReadFile(m_batch.Path("report.xml")));
    int cases = 0;
    while (!xml.atEnd()) {
        // readNext() moves on by one token per round; the count of test cases below looks at that
        // same token and must not read another.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"testsuite") {
            EXPECT_EQ(u"0", xml.attributes().value("failures"));
        }
        cases += xml.isStartElement() && xml.name() == u"testcase" ? 1 : 0;
    }
    // A malformed report also ends the loop, since atEnd() is true after an error, so the count
    // alone would not show why it is too low.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(6, cases);  // Build, Go, two ASSERTs, Next, WriteFlash
}

TEST_F(BatchSessionTest, AFailedAssertExitsWithOneAndIsCountedInTheReport)
{
    // Go stops at the breakpoint the workspace brings along, so total holds 1240 when it is
    // compared with 5.
    const BatchResult result =
        m_batch.Run("OpenProject," + m_project.toLocal8Bit() +
                        ",demo\nBuild\nAddWatch,total\nGo\nASSERT,total,5\nCloseProject\n",
                    {"--junit", m_batch.Path("report.xml")});
    EXPECT_EQ(1, result.exitCode) << result.output.toStdString();
    // CloseProject follows the ASSERT in the macro but not in the log: a failed check skips the
    // rest.
    EXPECT_TRUE(result.log.endsWith("MACRO : ASSERT,total,5\nMACRO : ASSERT_ERROR \n"
                                    "MACRO : Close \n"))
        << result.log.toStdString();
    const QByteArray report = KorvanTest::ReadFile(m_batch.Path("report.xml"));
    EXPECT_TRUE(report.contains("failures=\"1\"")) << report.constData();
    // The value read beside the one expected, on standard output and in the failure.
    const QString detail = "ASSERT total: read 1240 (0x4D8), expected 5 (0x5)";
    EXPECT_TRUE(result.output.contains(detail)) << result.output.toStdString();
    EXPECT_TRUE(report.contains(detail.toUtf8())) << report.constData();
}

TEST_F(BatchSessionTest, ABuildErrorExitsWithOne)
{
    // Replaces the copy made in SetUp before the program starts, so the build sees just this
    // source.
    WriteText(m_project + "main.c", "void main(void) { this is not C }\n");
    const BatchResult result =
        m_batch.Run("OpenProject," + m_project.toLocal8Bit() + ",demo\nBuild\nGo\n");
    EXPECT_EQ(1, result.exitCode) << result.output.toStdString();
    // Ending this way also proves that Go was never issued after the failed build.
    EXPECT_TRUE(result.log.endsWith("MACRO : Build\nMACRO : BUILD_ERROR \nMACRO : Close \n"))
        << result.log.toStdString();
}

// Every reply late: Go waits for the stop at the breakpoint before the ASSERT reads the watch
// (it once read the value from before the run and failed).
class BatchSlowLineTest : public BatchSessionTest {
protected:
    QStringList SimulatorArguments() const override
    {
        return {"--device", "ZENVA21", "--fault", "delay=200"};
    }
};

TEST_F(BatchSlowLineTest, GoWaitsForTheStopBeforeTheAssert)
{
    QByteArray macro = Macro(kSamples + "/demo/demo.mac");
    macro.truncate(macro.indexOf("CloseProject"));  // the debugging half, without the flash
    // truncate removed CloseProject together with all that follows it, so it is added again to end
    // the session in order.
    const BatchResult result = m_batch.Run(macro + "CloseProject\n");
    EXPECT_EQ(0, result.exitCode) << result.output.toStdString();
    // Both ASSERTs expect the same number, once in hexadecimal and once in decimal (0x4D8 = 1240).
    // The second comes after Next, which must leave total unchanged.
    EXPECT_TRUE(result.log.contains("MACRO : Go\nMACRO : ASSERT,total,0x4D8\nMACRO : Next\n"
                                    "MACRO : ASSERT,total,1240\nMACRO : CloseProject\n"))
        << result.log.toStdString();
}

TEST(BatchTimeoutTest, AMacroThatWaitsTooLongIsStopped)
{
    CBatch batch;
    QElapsedTimer clock;
    clock.start();
    const BatchResult result = batch.Run("Wait,30\nAddWatch,x\n", {"--timeout", "1"});
    // Less than the 30 s of the Wait, so passing shows that the wait was cut short; the room above
    // 1 s is for slow machines.
    EXPECT_LT(clock.elapsed(), 20000);
    // An orderly failure: a crash would give -2 and a killed run -1.
    EXPECT_EQ(1, result.exitCode);
    EXPECT_TRUE(result.output.contains("did not end within 1 s")) << result.output.toStdString();
}

// A build whose tool hangs: the time limit stops the macro, the build is stopped with it (its
// line in BUILD, its half-written object deleted), its tool is ended and the program exits with
// the failure code, not a crash.
TEST(BatchTimeoutTest, AMacroStoppedDuringABuildStepExitsCleanly)
{
    CBatch batch;
    const QString project = batch.Path("hang") + "/";
    const QString tool = project + "hang-tool";
    const QString pidFile = project + "tool.pid";
    // The script notes its process number, leaves a partial object and hangs. exec puts sleep in
    // place of the shell under the same number, so the number in tool.pid is that of the process
    // that hangs, with no child of a shell left to miss.
    WriteText(tool, "#!/bin/sh\necho $$ > '" + pidFile.toLocal8Bit() +
                        "'\necho half > main.rel\nexec sleep 60\n");
    // A file just written is not executable, and the build could not start it as its compiler.
    QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);
    WriteText(project + "main.c", "void main(void) {}\n");
    // CompilerPath makes the build call the script above as its compiler.
    WriteText(project + "hang.tvp", "[source file]\r\ncount=1\r\n1=main.c\r\n[Option]\r\n"
                                    "CompilerStyle=2\r\nCompilerPath=" +
                                        tool.toLocal8Bit() + "\r\n");
    QElapsedTimer clock;
    clock.start();
    const BatchResult result =
        batch.Run("OpenProject," + project.toLocal8Bit() + ",hang\nBuild\n", {"--timeout", "2"});
    // Half of the 60 s the tool sleeps: the program may not wait for it to end by itself.
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_EQ(1, result.exitCode) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("did not end within 2 s")) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("Build stopped: the compile step was ended"))
        << result.output.toStdString();
    // The script did write this file before it hung, so its absence means it was deleted.
    EXPECT_FALSE(QFileInfo::exists(project + "main.rel")) << "a half-written object is left";
    const qint64 pid = KorvanTest::ReadFile(pidFile).trimmed().toLongLong();
    // Has to stop the test here: a missing or unreadable file gives 0, and kill(0, 0) would ask
    // about the test's own process group, which always exists.
    ASSERT_GT(pid, 0);
    // Signal 0 sends nothing and only asks whether the process exists. An ended process still
    // counts until its parent has collected it, hence the polling for up to 10 s.
    EXPECT_TRUE(
        KorvanTest::WaitUntil([pid] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }, 10000))
        << "the hung tool still runs";
}

}  // namespace

// ---- the unit-test sample on the simulator, as CI runs it ----

class BatchUnittestSampleTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_project = QDir(m_batch.Path("unittest")).absolutePath() + "/";
        QDir().mkpath(m_project);
        // Takes every file of the sample, so new sources need no change here; subdirectories are
        // not copied. The tests may then alter the sources without touching the originals.
        for (const QString& file : QDir(kSamples + "/unittest").entryList(QDir::Files)) {
            ASSERT_TRUE(QFile::copy(kSamples + "/unittest/" + file, m_project + file));
        }
    }
    // Builds and runs whatever is in the project copy at that moment, so a test can change a
    // source and call it again. Both calls use the same report path: read the first report before
    // the second call.
    BatchResult RunCi()
    {
        QByteArray macro = KorvanTest::ReadFile(m_project + "ci.mac");
        // The shipped macro opens the workspace beside it; this run's copy of it lies elsewhere.
        return m_batch.Run(
            macro.replace("OpenProject,.,", "OpenProject," + m_project.toLocal8Bit() + ','),
            {"--junit", m_batch.Path("report.xml"), "--timeout", "120"});
    }

    CBatch m_batch;
    QString m_project;
};

TEST_F(BatchUnittestSampleTest, TestsPassAsATestCaseAndABrokenBufferFailsOne)
{
    // This first run also leaves the image and the debug file that the coverage part below needs,
    // so the order of the steps matters.
    BatchResult result = RunCi();
    ASSERT_EQ(0, result.exitCode) << result.output.toStdString();
    QByteArray report = KorvanTest::ReadFile(m_batch.Path("report.xml"));
    EXPECT_TRUE(report.contains("MACRO : SimTest : 3 tests, 0 failed")) << report.constData();
    EXPECT_TRUE(report.contains("failures=\"0\"")) << report.constData();

    // Coverage of the same image through its debug file, drawn by genhtml.
    QProcess sim;
    // Runs the simulator directly, without the program under test. The cycle limit ends an image
    // that never reaches its exit write, and the wait of 60 s covers a simulator that hangs.
    sim.start(KORVAN_BIN_DIR "/rariro-sim",
              {"--exec", m_project + "unittest.hex", "--cdb", m_project + "unittest.cdb",
               "--exit-on", "xdata:FFFF", "--timeout-cycles", "20000000", "--coverage",
               m_project + "unittest.info"});
    ASSERT_TRUE(sim.waitForFinished(60000));
    EXPECT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    const QByteArray info = KorvanTest::ReadFile(m_project + "unittest.info");
    // The source is listed by its absolute path, which lets genhtml find it from any working
    // directory.
    EXPECT_TRUE(info.contains("SF:" + m_project.toLocal8Bit() + "ringbuf.c\n")) << info.constData();
    EXPECT_TRUE(info.contains("FNDA:23,ringbuf_put\n")) << info.constData();  // 3 + 20 calls
    QProcess genhtml;
    genhtml.setProcessChannelMode(QProcess::MergedChannels);
    genhtml.start("genhtml", {"-q", "--branch-coverage", "-o", m_project + "html",
                              m_project + "unittest.info"});
    // Also false when genhtml cannot be started, which is what the message points to.
    ASSERT_TRUE(genhtml.waitForFinished(60000)) << "genhtml (Debian package lcov) missing?";
    EXPECT_EQ(genhtml.exitCode(), 0) << genhtml.readAll().toStdString();

    // A buffer that wraps at 7 places instead of 8 loses the order after a turn.
    QByteArray source = KorvanTest::ReadFile(m_project + "ringbuf.c");
    // Without this guard a reworded sample would make the replacement below do nothing, and the
    // second run would pass unbroken.
    ASSERT_TRUE(source.contains("(r->head + 1) % RINGBUF_SIZE"));
    // From place 6 the original gives 7 % 8 = 7, the broken one 7 % 7 = 0, so the last place is
    // never reached by this step.
    WriteText(m_project + "ringbuf.c",
              source.replace("(r->head + 1) % RINGBUF_SIZE", "(r->head + 1) % (RINGBUF_SIZE - 1)"));
    result = RunCi();
    EXPECT_EQ(1, result.exitCode) << result.output.toStdString();
    report = KorvanTest::ReadFile(m_batch.Path("report.xml"));
    EXPECT_TRUE(report.contains("MACRO : SimTest : FAIL test_wraps_around")) << report.constData();
    EXPECT_TRUE(report.contains("MACRO : SimTest : 3 tests, 1 failed")) << report.constData();
    // This is the status of the simulated test program as logged by the macro; the exit code 1
    // checked above is that of `brisolt`, which has to follow from it.
    EXPECT_TRUE(report.contains("MACRO : SimTest : exit status 1")) << report.constData();
    EXPECT_TRUE(report.contains("failures=\"1\"")) << report.constData();
}
