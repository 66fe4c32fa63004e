/*
 * Runs macros through the engine against a stub host that records each call, and checks the log,
 * the result code and the reported run. A command passes through two stages: starting it issues
 * its effect and logs its line, and later ticks wait for that effect and judge it. The first table
 * covers the stage at the start and the second the judging, where each row sets the host state
 * between the two. The other tests cover the watchdog, the recorded outcomes, stopping by the user
 * and the life of the log file. Time is a number the tests move by hand, so none of them has to
 * wait.
 */
#include "MacroEngineFixture.h"

#include <QDir>

namespace {

// Put in as the result code before the start: finding it afterwards shows that the command left
// the code alone.
constexpr int kUnchanged = -999;

struct EffectRow {
    friend void PrintTo(const EffectRow& row, std::ostream* os) { *os << row.name; }
    const char* name;
    const char* command;
    QStringList calls;
    int result;  // the result code afterwards, or kUnchanged
};

// The fixture is already a googletest fixture, so this adds just the parameter interface;
// TestWithParam would bring in a second Test base.
class MacroCommandEffectTest : public MacroEngineFixture,
                               public testing::WithParamInterface<EffectRow> {};

// The first command runs at once when the macro starts: its effect shows before any tick.
TEST_P(MacroCommandEffectTest, FirstCommandTakesEffectAtStart)
{
    const EffectRow& row = GetParam();
    // Gives the ASSERT rows a value to read; the other rows do not depend on it.
    m_host.watches.insert(QStringLiteral("count"), 16);
    m_engine->SetResult(kUnchanged);
    ASSERT_TRUE(StartText(QString::fromUtf8(row.command)));
    // The whole list is compared, so an additional host call fails the row as well as a missing
    // one.
    EXPECT_EQ(m_host.calls, row.calls);
    EXPECT_EQ(m_engine->Result(), row.result);
    // Even an ASSERT that compared unequal has logged just its own line here: its result code is 0
    // already, but the error line comes with the tick that judges it.
    EXPECT_EQ(LogText(), QStringLiteral("MACRO : ") + row.command + u'\n');
    EXPECT_TRUE(m_engine->Running());
}

// Build and WriteFlash set a pending code, which the ticks later wait to see replaced. An expected
// value is hexadecimal only with its prefix: count is 16, so 0x10 gives 1 and 10 gives 0. A
// missing watch gives 0 even when 0 is expected, so it is not read as zero. A project directory
// gets forward slashes and one trailing separator. An unknown device is still passed to SetDevice
// by its own name, but the workspace is saved with the default one.
INSTANTIATE_TEST_SUITE_P(
    Table, MacroCommandEffectTest,
    testing::Values(
        EffectRow{"Build", "Build", {"Issue RebuildAll"}, CMacroEngine::kBuildPending},
        EffectRow{"Clean", "Clean", {"Issue Clean"}, kUnchanged},
        EffectRow{"CloseProject", "CloseProject", {"Issue CloseWorkspace"}, kUnchanged},
        EffectRow{"Execute", "Execute", {"Issue BuildAndRun"}, kUnchanged},
        EffectRow{"Go", "Go", {"Issue Go"}, kUnchanged},
        EffectRow{"WriteFlash", "WriteFlash", {"Issue UpdateFlash"}, CMacroEngine::kFlashPending},
        EffectRow{"Stop", "Stop", {"Issue StopTarget"}, kUnchanged},
        EffectRow{"Next", "Next", {"Issue StepOver"}, kUnchanged},
        EffectRow{"Step", "Step", {"Issue StepInto"}, kUnchanged},
        EffectRow{"Stepi", "Stepi", {"Issue Stepi"}, kUnchanged},
        EffectRow{"OpenProjectWindowsPath",
                  "OpenProject,\\tmp\\blink\\,blink",
                  {"OpenWorkspace /tmp/blink/ blink"},
                  kUnchanged},
        EffectRow{"OpenProjectWithoutTrailingSeparator",
                  "OpenProject,/tmp/blink,blink",
                  {"OpenWorkspace /tmp/blink/ blink"},
                  kUnchanged},
        EffectRow{"AddWatch", "AddWatch,s.a[2]", {"AddWatch s.a[2]"}, kUnchanged},
        EffectRow{"AssertHexEqual", "ASSERT,count,0x10", {}, 1},
        EffectRow{"AssertDecimalEqual", "ASSERT,count,16", {}, 1},
        EffectRow{"AssertHexDigitsReadAsDecimal", "ASSERT,count,10", {}, 0},
        EffectRow{"AssertMissingWatch", "ASSERT,other,0", {}, 0},
        EffectRow{"SetCompilerClassic",
                  "SetCompiler,Classic",
                  {"SetCompiler Classic", "SaveWorkspace device= style=1"},
                  kUnchanged},
        EffectRow{"SetCompilerLowerCaseIsKeil",
                  "SetCompiler,new",
                  {"SetCompiler new", "SaveWorkspace device= style=3"},
                  kUnchanged},
        EffectRow{"SetDeviceKnown",
                  "SetDevice,VO80Z510",
                  {"SetDevice VO80Z510", "SaveWorkspace device=-G VO80Z510 style=2"},
                  kUnchanged},
        EffectRow{"SetDeviceUnknownSelectsDefault",
                  "SetDevice,FOO",
                  {"SetDevice FOO", "SaveWorkspace device=-G DO80Z520 style=2"},
                  kUnchanged},
        EffectRow{"LoopStart", "LoopStart,3", {}, kUnchanged},
        EffectRow{"Wait", "Wait,1", {}, kUnchanged}),
    [](const testing::TestParamInfo<EffectRow>& info) { return std::string(info.param.name); });

// The after function plays the part of the target or the build: it runs once the command is issued
// and before the first tick, and leaves the host as the ticks will find it.
struct OutcomeRow {
    friend void PrintTo(const OutcomeRow& row, std::ostream* os) { *os << row.name; }
    const char* name;
    const char* command;
    std::function<void(CStubMacroHost&, CMacroEngine&)> after;  // the effect, once issued
    const char* log;                                            // the whole log after the ticks
    bool stillRunning;
};

class MacroOutcomeTest : public MacroEngineFixture,
                         public testing::WithParamInterface<OutcomeRow> {};

// The ticks wait for the effect of a command and then check its outcome.
TEST_P(MacroOutcomeTest, TickChecksTheOutcome)
{
    const OutcomeRow& row = GetParam();
    m_host.watches.insert(QStringLiteral("count"), 16);
    // The start succeeds even for an unknown first command; such a macro has already ended when
    // this returns.
    ASSERT_TRUE(StartText(QString::fromUtf8(row.command)));
    row.after(m_host, *m_engine);
    // More ticks than one command needs, so the rows that wait also show that further ticks do not
    // make them give up.
    RunTicks(5);
    EXPECT_EQ(LogText(), QString::fromUtf8(row.log));
    EXPECT_EQ(m_engine->Running(), row.stillRunning);
    EXPECT_EQ(m_ui.MacroRunning(), row.stillRunning);
    // Still waiting: on its tick, or (for a build step) on the build's completion notice.
    EXPECT_EQ(m_engine->TickArmed() || m_engine->WaitsForBuild(), row.stillRunning);
}

using H = CStubMacroHost;
using E = CMacroEngine;
// A step, Stop, Go or Execute is judged by the host: not debugging is an error, debugging and
// still running means wait, debugging and stopped is a pass. The error line is GO_ERROR for Go and
// Execute and STOP_ERROR for the others. Build and WriteFlash are judged by the result code and
// wait as long as it is pending. StepiWhileBusy leaves debugging off and still waits, so a busy
// host is looked at before the debugging state.
INSTANTIATE_TEST_SUITE_P(
    Table, MacroOutcomeTest,
    testing::Values(
        OutcomeRow{"BuildOk", "Build", [](H&, E& e) { e.SetResult(E::kBuildOk); },
                   "MACRO : Build\nMACRO : Close \n", false},
        OutcomeRow{"BuildError", "Build", [](H&, E& e) { e.SetResult(E::kBuildError); },
                   "MACRO : Build\nMACRO : BUILD_ERROR \nMACRO : Close \n", false},
        OutcomeRow{"BuildWithoutSummaryWaits", "Build", [](H&, E&) {}, "MACRO : Build\n", true},
        OutcomeRow{"BuildStepStillRunning", "Build",
                   [](H& h, E& e) {
                       // An error code is already there, but a build step still runs, so the
                       // outcome must not be judged yet.
                       h.buildStepRunning = true;
                       e.SetResult(E::kBuildError);
                   },
                   "MACRO : Build\n", true},
        OutcomeRow{"FlashWritten", "WriteFlash", [](H&, E& e) { e.SetResult(E::kFlashDone); },
                   "MACRO : WriteFlash\nMACRO : Close \n", false},
        OutcomeRow{"FlashFailed", "WriteFlash", [](H&, E& e) { e.SetResult(E::kFlashFailed); },
                   "MACRO : WriteFlash\nMACRO : WRITEFLASH_ERROR \nMACRO : Close \n", false},
        OutcomeRow{"FlashPending", "WriteFlash", [](H&, E&) {}, "MACRO : WriteFlash\n", true},
        OutcomeRow{"NextStopped", "Next", [](H& h, E&) { h.debugging = true; },
                   "MACRO : Next\nMACRO : Close \n", false},
        OutcomeRow{"NextStillRunning", "Next",
                   [](H& h, E&) {
                       h.debugging = true;
                       h.running = true;
                   },
                   "MACRO : Next\n", true},
        OutcomeRow{"NextNotDebugging", "Next", [](H&, E&) {},
                   "MACRO : Next\nMACRO : STOP_ERROR \nMACRO : Close \n", false},
        OutcomeRow{"StopNotDebugging", "Stop", [](H&, E&) {},
                   "MACRO : Stop\nMACRO : STOP_ERROR \nMACRO : Close \n", false},
        OutcomeRow{"StepNotDebugging", "Step", [](H&, E&) {},
                   "MACRO : Step\nMACRO : STOP_ERROR \nMACRO : Close \n", false},
        OutcomeRow{"StepiNotDebugging", "Stepi", [](H&, E&) {},
                   "MACRO : Stepi\nMACRO : STOP_ERROR \nMACRO : Close \n", false},
        OutcomeRow{"StepiWhileBusy", "Stepi", [](H& h, E&) { h.busy = true; }, "MACRO : Stepi\n",
                   true},
        OutcomeRow{"GoStopped", "Go", [](H& h, E&) { h.debugging = true; },
                   "MACRO : Go\nMACRO : Close \n", false},
        // The next command (an ASSERT) must not read values from before the stop.
        OutcomeRow{"GoStillRunning", "Go",
                   [](H& h, E&) {
                       h.debugging = true;
                       h.running = true;
                   },
                   "MACRO : Go\n", true},
        OutcomeRow{"ExecuteStillRunning", "Execute",
                   [](H& h, E&) {
                       h.debugging = true;
                       h.running = true;
                   },
                   "MACRO : Execute\n", true},
        OutcomeRow{"GoNotDebugging", "Go", [](H&, E&) {},
                   "MACRO : Go\nMACRO : GO_ERROR \nMACRO : Close \n", false},
        OutcomeRow{"ExecuteNotDebugging", "Execute", [](H&, E&) {},
                   "MACRO : Execute\nMACRO : GO_ERROR \nMACRO : Close \n", false},
        OutcomeRow{"AssertEqual", "ASSERT,count,0x10", [](H&, E&) {},
                   "MACRO : ASSERT,count,0x10\nMACRO : Close \n", false},
        OutcomeRow{"AssertDifferent", "ASSERT,count,0x11", [](H&, E&) {},
                   "MACRO : ASSERT,count,0x11\nMACRO : ASSERT_ERROR \nMACRO : Close \n", false},
        OutcomeRow{"OtherCommandPasses", "Clean", [](H&, E&) {}, "MACRO : Clean\nMACRO : Close \n",
                   false},
        // An unknown first command: the macro never ran, so no close line.
        OutcomeRow{"UnknownFirstCommandEndsTheMacro", "Bogus,1", [](H&, E&) {},
                   "MACRO : Bogus,1\n", false},
        OutcomeRow{"UnknownLaterCommandEndsTheMacro", "Clean Bogus,1", [](H&, E&) {},
                   "MACRO : Clean\nMACRO : Bogus,1\nMACRO : Close \n", false}),
    [](const testing::TestParamInfo<OutcomeRow>& info) { return std::string(info.param.name); });

// A step or run whose stop never comes (a lost stop reply) is paused after the watchdog and
// fails; one that stops in time goes on.
TEST_F(MacroEngineFixture, RunsThatOutlastTheWatchdogArePausedAndFail)
{
    // Clean follows each command to show that a failed run ends the macro: its line must not
    // appear in the log.
    for (const char* command : {"Next", "Step", "Stepi", "Go", "Execute"}) {
        SCOPED_TRACE(command);
        // All five commands share one host, so calls left by the round before could hide or fake
        // the pause.
        m_host.calls.clear();
        m_host.debugging = true;
        m_host.running = true;
        ASSERT_TRUE(StartText(QString::fromUtf8(command) + " Clean"));
        RunTicks(3);
        // The limit is 60000 ms. At 59999 the macro must still wait without touching the target,
        // and the one millisecond added below tips it over.
        m_now += 59999;
        RunTicks(3);
        ASSERT_TRUE(m_engine->Running());
        EXPECT_FALSE(m_host.calls.contains("Issue StopTarget"));
        m_now += 1;
        m_engine->Tick();
        EXPECT_FALSE(m_engine->Running());
        // The pause is the last call, so nothing is issued after the run has been given up.
        EXPECT_EQ(m_host.calls.back(), "Issue StopTarget");
        EXPECT_EQ(LogText(), QStringLiteral("MACRO : %1\nMACRO : STOP_ERROR \nMACRO : Close \n")
                                 .arg(QString::fromUtf8(command)));
    }
    // The clock starts again with each command: two steps of 40 s each pass.
    m_host.running = true;
    ASSERT_TRUE(StartText("Next Next Clean"));
    m_engine->Tick();
    m_now += 40000;
    m_host.running = false;
    m_engine->Tick();  // the first passes, the second runs
    // The host must run again before the next tick, or the second Next would be judged as stopped
    // at once.
    m_host.running = true;
    m_engine->Tick();
    m_now += 40000;
    m_engine->Tick();
    ASSERT_TRUE(m_engine->Running());
    m_host.running = false;
    RunTicks(3);
    EXPECT_FALSE(m_engine->Running());
    EXPECT_EQ(LogText(), "MACRO : Next\nMACRO : Next\nMACRO : Clean\nMACRO : Close \n");
}

TEST_F(MacroEngineFixture, OutcomesAndTheEndAreReported)
{
    m_host.watches.insert(QStringLiteral("count"), 3);
    ASSERT_TRUE(StartText("Build AddWatch,count ASSERT,count,4 Clean"));
    // Must come after the start: Build sets the pending code when it is issued and would overwrite
    // an earlier result.
    m_engine->SetResult(CMacroEngine::kBuildOk);
    RunTicks(10);

    const MacroRun& run = m_recorder.run;
    // There are two outcomes for three commands that ran: AddWatch passes without being recorded.
    ASSERT_EQ(run.outcomes.size(), 2u);
    EXPECT_EQ(run.outcomes[0].command, "Build");
    EXPECT_TRUE(run.outcomes[0].success);
    EXPECT_EQ(run.outcomes[0].logLines, QStringList({"MACRO : Build\n"}));
    EXPECT_EQ(run.outcomes[1].command, "ASSERT,count,4");
    EXPECT_FALSE(run.outcomes[1].success);
    // The failure names the value read beside the one expected (the log keeps its line as is).
    EXPECT_EQ(run.outcomes[1].error,
              "MACRO : ASSERT_ERROR \nASSERT count: read 3 (0x3), expected 4 (0x4)\n");
    EXPECT_EQ(run.outcomes[1].logLines,
              QStringList({"MACRO : ASSERT,count,4\n", "MACRO : ASSERT_ERROR \n"}));
    ASSERT_TRUE(run.end.has_value());
    EXPECT_EQ(run.end->reason, MacroEndReason::OutcomeFailed);
    EXPECT_EQ(run.end->command, "ASSERT,count,4");
    // The lines handed to the recorder and the log file must tell the same story, in the same
    // order.
    EXPECT_EQ(run.log.join(QString()), LogText());
    // The failed ASSERT ends the macro before Clean, so Clean must not reach the host.
    EXPECT_FALSE(m_host.calls.contains("Issue Clean"));
}

TEST_F(MacroEngineFixture, StartOrStopStopsARunningMacroWithoutIssuingAnything)
{
    const QString path = WriteMacro("main.mac", "Build Clean");
    m_engine->StartOrStop(path);
    ASSERT_TRUE(m_engine->Running());
    EXPECT_TRUE(m_ui.MacroRunning());
    // The same call with the same path now stops the macro, because one is running.
    m_engine->StartOrStop(path);

    EXPECT_FALSE(m_engine->Running());
    EXPECT_FALSE(m_ui.MacroRunning());
    EXPECT_FALSE(m_engine->TickArmed());
    // Just the rebuild from the start is there: stopping neither issues the next command nor takes
    // back the one under way.
    EXPECT_EQ(m_host.calls, QStringList({"Issue RebuildAll"}));
    EXPECT_EQ(LogText(), "MACRO : Build\nMACRO : Close \n");
    ASSERT_TRUE(m_recorder.run.end.has_value());
    EXPECT_EQ(m_recorder.run.end->reason, MacroEndReason::StoppedByUser);
    // Build was stopped before a tick judged it, so it counts neither as passed nor as failed.
    EXPECT_TRUE(m_recorder.run.outcomes.empty());
    EXPECT_TRUE(m_engine->CurrentCommand().isEmpty());
}

TEST_F(MacroEngineFixture, UnreadableMacroDoesNotStartAndLogsNothing)
{
    // A log from before shows that the file is not cleared until the macro has been read.
    KorvanTest::WriteFile(LogPath(), "MACRO : earlier run\n");
    EXPECT_FALSE(m_engine->Start(Path("missing.mac")));
    EXPECT_FALSE(m_engine->Start(m_dir.path()));  // a directory is not a macro file

    EXPECT_FALSE(m_engine->Running());
    EXPECT_FALSE(m_ui.MacroRunning());
    EXPECT_EQ(LogText(), "MACRO : earlier run\n");
    EXPECT_TRUE(m_recorder.run.log.isEmpty());
    EXPECT_FALSE(m_recorder.run.end.has_value());
}

TEST_F(MacroEngineFixture, StartReplacesTheLogOfThePreviousRun)
{
    ASSERT_TRUE(StartText("Clean"));
    RunTicks(3);
    ASSERT_TRUE(StartText("Go"));
    EXPECT_EQ(LogText(), "MACRO : Go\n");
    // Go is still waiting for its tick here, so the engine refuses the second macro; the ticks
    // below let Go end and free the engine for the next start.
    EXPECT_FALSE(m_engine->Start(WriteMacro("other.mac", "Clean")));  // one macro at a time
    RunTicks(3);

    // An empty macro starts successfully and still writes its close line, unlike one whose first
    // command is unknown.
    ASSERT_TRUE(StartText("\r\n"));  // nothing to run: it ends at once
    EXPECT_EQ(LogText(), "MACRO : Close \n");
    ASSERT_TRUE(m_recorder.run.end.has_value());
    EXPECT_EQ(m_recorder.run.end->reason, MacroEndReason::Completed);
    EXPECT_EQ(m_recorder.run.end->logLines, QStringList({"MACRO : Close \n"}));
}

// Builds its own engine without the fixture and sets no log path, so the default is what gets
// used. The test environment has to name the system directory, or the check below stops the test.
TEST(MacroLogTest, DefaultLogIsMacroTxtInTheSystemDirectory)
{
    const QString systemDirectory = QDir::cleanPath(qEnvironmentVariable("KORVAN_SYSTEM_DIR"));
    ASSERT_FALSE(systemDirectory.isEmpty());
    CStubMacroHost host;
    CHeadlessUi ui;
    CMacroEngine engine(host, ui);
    QTemporaryDir dir;
    const QString path = dir.filePath("only.mac");
    // An unknown first command ends the macro within Start and writes one line without a close
    // line, so the log is complete without a tick.
    ASSERT_TRUE(KorvanTest::WriteFile(path, "Bogus"));
    ASSERT_TRUE(engine.Start(path));
    EXPECT_EQ(KorvanTest::ReadFile(systemDirectory + "/macro.txt"), "MACRO : Bogus\n");
}

}  // namespace
