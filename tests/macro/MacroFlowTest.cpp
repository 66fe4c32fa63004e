/*
 * Feeds short macro texts to the engine and checks the order in which commands run: loops,
 * relative jumps, nested macros, waits, holds and stops. StartText writes the text to a file and
 * starts it, which already runs command 0; each Tick after that can run one more command. The stub
 * host collects the effects in m_host.calls, the engine writes the log file, and the recorder
 * keeps outcomes and the end reason, so a test compares these three. Time and build state move
 * only when a test changes them, except in MacroWaitTest, whose ticks come from the event loop.
 */
#include "MacroEngineFixture.h"

#include <QTimer>

namespace {

using KorvanTest::WaitUntil;

// Keeps the order of the calls and drops the others, such as "Issue Go".
QStringList Watches(const QStringList& calls)
{
    QStringList watches;
    for (const QString& call : calls) {
        if (call.startsWith("AddWatch ")) {
            // "AddWatch " is 9 characters long, so "AddWatch body" gives "body".
            watches << call.mid(9);
        }
    }
    return watches;
}

TEST_F(MacroEngineFixture, BlanksAndLineEndsSeparateCommandsAlike)
{
    ASSERT_TRUE(StartText("AddWatch,a AddWatch,b\r\nAddWatch,c"));
    RunTicks(10);
    const QString oneLine = LogText();
    const QStringList oneLineCalls = m_host.calls;
    // The stub goes on appending across runs, so its calls are cleared by hand. The log is not:
    // the comparison below holds only because a new Start begins the log afresh.
    m_host.calls.clear();

    // The trailing line end must not count as one more, empty command.
    ASSERT_TRUE(StartText("AddWatch,a\r\nAddWatch,b\nAddWatch,c\r\n"));
    RunTicks(10);
    EXPECT_EQ(LogText(), oneLine);
    EXPECT_EQ(m_host.calls, oneLineCalls);
    EXPECT_EQ(LogText(), "MACRO : AddWatch,a\nMACRO : AddWatch,b\nMACRO : AddWatch,c\n"
                         "MACRO : Close \n");
}

// LoopEnd logs the passes still to come, here 2, 1 and 0, and falls through at 0. LoopStart is
// logged once, so the jump goes back to the command after it and does not set the count again.
TEST_F(MacroEngineFixture, LoopRunsItsBodyNTimesCountingDown)
{
    ASSERT_TRUE(StartText("AddWatch,before LoopStart,3 AddWatch,body LoopEnd AddWatch,after"));
    RunTicks(20);
    EXPECT_EQ(Watches(m_host.calls), QStringList({"before", "body", "body", "body", "after"}));
    EXPECT_EQ(LogText(), "MACRO : AddWatch,before\nMACRO : LoopStart,3\n"
                         "MACRO : AddWatch,body\nMACRO : LoopEnd,2\n"
                         "MACRO : AddWatch,body\nMACRO : LoopEnd,1\n"
                         "MACRO : AddWatch,body\nMACRO : LoopEnd,0\n"
                         "MACRO : AddWatch,after\nMACRO : Close \n");
}

// RecordBack stands at index 5, so -2 leads to index 3, counted from the command itself and not
// from the one after it. The macro therefore circles through 3, 4 and 5 without an end, and only
// the tick counts bound the test.
TEST_F(MacroEngineFixture, RecordBackMovesRelativeToItsOwnIndex)
{
    ASSERT_TRUE(StartText("AddWatch,0 AddWatch,1 AddWatch,2 AddWatch,3 AddWatch,4 RecordBack,-2 "
                          "AddWatch,6"));
    RunTicks(5);  // commands 1 to 5
    EXPECT_EQ(m_engine->CurrentCommand(), "RecordBack,-2");
    EXPECT_EQ(m_engine->ProgramCounter(), 3);
    // Runs commands 3 and 4 again and then RecordBack a second time.
    RunTicks(3);
    EXPECT_EQ(Watches(m_host.calls), QStringList({"0", "1", "2", "3", "4", "3", "4"}));
    EXPECT_EQ(m_engine->CurrentCommand(), "RecordBack,-2");
}

// From index 0 an offset of 3 leads to the last command, index 3; commands 1 and 2 are passed
// over. Start itself makes the jump.
TEST_F(MacroEngineFixture, RecordBackForwardSkipsCommands)
{
    ASSERT_TRUE(StartText("RecordBack,3 AddWatch,1 AddWatch,2 AddWatch,3"));
    RunTicks(5);
    EXPECT_EQ(Watches(m_host.calls), QStringList({"3"}));
}

// The two Go commands stand at different indexes, 1 in the nested macro and 2 in the caller, so a
// mix-up of the two programs would show in the order of the calls.
TEST_F(MacroEngineFixture, NestedMacroReturnsAfterItsOpenMacro)
{
    const QString sub = WriteMacro("sub.mac", "AddWatch,b1 Go AddWatch,b2");
    m_host.debugging = true;
    ASSERT_TRUE(StartText("AddWatch,a OpenMacro," + sub + " Go AddWatch,c"));
    RunTicks(20);
    EXPECT_EQ(m_host.calls, QStringList({"AddWatch a", "AddWatch b1", "Issue Go", "AddWatch b2",
                                         "Issue Go", "AddWatch c"}));
    // OpenMacro is logged once: the return continues with the command after it.
    EXPECT_EQ(LogText(), "MACRO : AddWatch,a\nMACRO : OpenMacro," + sub +
                             "\nMACRO : AddWatch,b1\nMACRO : Go\nMACRO : AddWatch,b2\n"
                             "MACRO : Go\nMACRO : AddWatch,c\nMACRO : Close \n");
    // One outcome for each Go; AddWatch and OpenMacro report none.
    EXPECT_EQ(m_recorder.run.outcomes.size(), 2u);
    ASSERT_TRUE(m_recorder.run.end.has_value());
    EXPECT_EQ(m_recorder.run.end->reason, MacroEndReason::Completed);
}

// A nested macro's last checked command is checked once, not again after the return.
TEST_F(MacroEngineFixture, OutcomeOfANestedMacrosLastCommandIsReportedOnce)
{
    const QString sub = WriteMacro("sub.mac", "Go");
    m_host.debugging = true;
    ASSERT_TRUE(StartText("OpenMacro," + sub + " AddWatch,c"));
    RunTicks(10);
    EXPECT_EQ(Watches(m_host.calls), QStringList({"c"}));
    EXPECT_EQ(m_recorder.run.outcomes.size(), 1u);
}

// Start runs the OpenMacro at index 0. Moving on from that command must not step over the first
// one of the newly loaded macro, so b0 has to appear.
TEST_F(MacroEngineFixture, FirstCommandOpeningAMacroRunsItFromItsFirstCommand)
{
    const QString sub = WriteMacro("sub.mac", "AddWatch,b0 AddWatch,b1");
    ASSERT_TRUE(StartText("OpenMacro," + sub + " AddWatch,c"));
    RunTicks(10);
    EXPECT_EQ(Watches(m_host.calls), QStringList({"b0", "b1", "c"}));
}

// One way for a nested macro to end, with the watches that must have been added by then.
struct NestedEndRow {
    // Lets GoogleTest print the row by its name instead of as raw bytes.
    friend void PrintTo(const NestedEndRow& row, std::ostream* os) { *os << row.name; }
    const char* name;
    const char* sub;  // nullptr: OpenMacro names a file that does not exist
    QStringList watches;
};

// Takes the engine from the fixture and the row from the parameter interface.
class MacroNestedEndTest : public MacroEngineFixture,
                           public testing::WithParamInterface<NestedEndRow> {};

// Whatever ends a nested macro ends only the nested call: the caller goes on after OpenMacro.
TEST_P(MacroNestedEndTest, CallerGoesOnAfterOpenMacro)
{
    const NestedEndRow& row = GetParam();
    // The table cannot know the temporary directory, which is made anew for each test, so rows
    // write %DIR% and it is filled in here. For a null sub the path is formed but no file is
    // written.
    const QString sub =
        row.sub ? WriteMacro("sub.mac", QString::fromUtf8(row.sub).replace("%DIR%", m_dir.path()))
                : Path("missing.mac");
    ASSERT_TRUE(StartText("AddWatch,a OpenMacro," + sub + " AddWatch,c"));
    RunTicks(20);
    EXPECT_EQ(Watches(m_host.calls), row.watches);
    EXPECT_FALSE(m_engine->Running());
    ASSERT_TRUE(m_recorder.run.end.has_value());
    // An error inside the nested macro does not become the end reason of the whole run.
    EXPECT_EQ(m_recorder.run.end->reason, MacroEndReason::Completed);
    // The command is logged even when the file it names cannot be opened.
    EXPECT_TRUE(LogText().contains("MACRO : OpenMacro," + sub + "\n"));
}

// The caller's "a" and "c" are in each row; only what the nested macro adds differs. "never"
// stands behind the failing command and must not show up, while "b", which ran before Bogus,
// stays.
INSTANTIATE_TEST_SUITE_P(
    Table, MacroNestedEndTest,
    testing::Values(
        NestedEndRow{"Unreadable", nullptr, {"a", "c"}}, NestedEndRow{"Empty", "\r\n", {"a", "c"}},
        NestedEndRow{"UnknownCommand", "AddWatch,b Bogus AddWatch,never", {"a", "b", "c"}},
        NestedEndRow{"SearchWithoutResult", "FindProject,%DIR%/none AddWatch,never", {"a", "c"}}),
    [](const testing::TestParamInfo<NestedEndRow>& info) { return std::string(info.param.name); });

// Opening the inner macro replaces the remembered caller, main, by middle. When middle ends there
// is no caller left to return to, so "outer" is not reached.
TEST_F(MacroEngineFixture, OnlyOneLevelOfNestingIsRemembered)
{
    const QString inner = WriteMacro("inner.mac", "AddWatch,inner");
    const QString middle = WriteMacro("middle.mac", "OpenMacro," + inner + " AddWatch,middle");
    ASSERT_TRUE(StartText("OpenMacro," + middle + " AddWatch,outer"));
    RunTicks(20);
    // The inner macro returns to the middle one; the middle one's end then ends everything.
    EXPECT_EQ(Watches(m_host.calls), QStringList({"inner", "middle"}));
    EXPECT_FALSE(m_engine->Running());
}

// Start has already read main.mac and opened the nested macro when the file is removed. The return
// reads the caller from disk again, fails there, and ends the run with a reason of its own; the
// closing log line is still written.
TEST_F(MacroEngineFixture, CallerThatCannotBeReadAgainEndsTheMacro)
{
    const QString sub = WriteMacro("sub.mac", "AddWatch,b");
    ASSERT_TRUE(StartText("OpenMacro," + sub + " AddWatch,c"));
    ASSERT_TRUE(QFile::remove(Path("main.mac")));
    RunTicks(10);
    EXPECT_EQ(Watches(m_host.calls), QStringList({"b"}));
    ASSERT_TRUE(m_recorder.run.end.has_value());
    EXPECT_EQ(m_recorder.run.end->reason, MacroEndReason::ReloadFailed);
    EXPECT_TRUE(LogText().endsWith("MACRO : Close \n"));
}

// Ten steps of 199 ms make 1990 ms, just short of the 2000 ms of Wait,2. The last 10 ms reach the
// limit exactly, and that is enough to go on.
TEST_F(MacroEngineFixture, WaitHoldsTheNextCommandUntilItsTimeHasPassed)
{
    ASSERT_TRUE(StartText("Wait,2 AddWatch,after"));
    for (int i = 0; i < 10; ++i) {
        m_now += 199;
        m_engine->Tick();
        ASSERT_TRUE(m_host.calls.isEmpty()) << "tick " << i;
        // Nothing announces the end of a wait, so the engine has to keep its tick armed.
        ASSERT_TRUE(m_engine->TickArmed());
    }
    m_now += 10;  // 2000 ms after the Wait
    m_engine->Tick();
    EXPECT_EQ(m_host.calls, QStringList({"AddWatch after"}));
}

// Uses an engine of its own with a 2 ms tick, because here the armed ticks must come from the
// event loop and not from the test.
TEST(MacroWaitTest, EventLoopRunsDuringWait)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("wait.mac");
    ASSERT_TRUE(KorvanTest::WriteFile(path, "Wait,1 AddWatch,after"));
    qint64 now = 0;
    MacroEngineEnvironment environment;
    environment.logPath = dir.filePath("macro.txt");
    environment.tickMilliseconds = 2;
    // The engine reads this variable through the reference, so it is declared before the engine
    // and outlives it.
    environment.clockMilliseconds = [&now] { return now; };
    CStubMacroHost host;
    CHeadlessUi ui;
    CMacroEngine engine(host, ui, environment);
    ASSERT_TRUE(engine.Start(path));

    int otherEvents = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&otherEvents] { ++otherEvents; });
    other.start(1);
    // Twenty timeouts of an unrelated timer show that the wait does not block the loop. The fake
    // clock still stands at 0, so the macro cannot have gone on.
    EXPECT_TRUE(WaitUntil([&] { return otherEvents >= 20; }));
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_TRUE(engine.Running());

    now += 1000;
    EXPECT_TRUE(WaitUntil([&] { return !engine.Running(); }));
    EXPECT_EQ(host.calls, QStringList({"AddWatch after"}));
}

// The clock is moved 200 s on, past the 100 s wait, so the later Tick would run AddWatch if the
// stop had left anything pending.
TEST_F(MacroEngineFixture, StopDuringWaitEndsAtOnce)
{
    ASSERT_TRUE(StartText("Wait,100 AddWatch,after"));
    m_engine->Stop();
    m_now += 200000;
    m_engine->Tick();
    EXPECT_TRUE(m_host.calls.isEmpty());
    EXPECT_EQ(LogText(), "MACRO : Wait,100\nMACRO : Close \n");
}

// Clean is issued by Start, before either flag is set. The build step and the debugger hold the
// macro one after the other, three ticks each, and one tick after the last hold is enough.
TEST_F(MacroEngineFixture, NothingRunsWhileABuildStepOrTheDebuggerIsBusy)
{
    ASSERT_TRUE(StartText("Clean AddWatch,x"));
    m_host.buildStepRunning = true;
    RunTicks(3);
    m_host.buildStepRunning = false;
    m_host.busy = true;
    RunTicks(3);
    EXPECT_EQ(m_host.calls, QStringList({"Issue Clean"}));
    m_host.busy = false;
    RunTicks(1);
    EXPECT_EQ(m_host.calls, QStringList({"Issue Clean", "AddWatch x"}));
}

// While a build step runs no tick is armed: the build's completion notice lets the macro go on.
TEST_F(MacroEngineFixture, ABuildStepHoldsTheMacroUntilTheCompletionNotice)
{
    ASSERT_TRUE(StartText("Clean AddWatch,x"));
    m_host.buildStepRunning = true;
    // This tick finds the build step running, and instead of polling it leaves the engine unarmed.
    m_engine->Tick();
    EXPECT_FALSE(m_engine->TickArmed());
    EXPECT_TRUE(m_engine->WaitsForBuild());
    m_host.buildStepRunning = false;
    m_engine->OnBuildEnded();
    EXPECT_TRUE(m_engine->TickArmed());
    EXPECT_FALSE(m_engine->WaitsForBuild());
    m_engine->OnBuildEnded();  // a second notice changes nothing
    RunTicks(1);
    EXPECT_EQ(m_host.calls, QStringList({"Issue Clean", "AddWatch x"}));
}

// A command issued as the user would may run an event loop (a question box); the user may stop
// the macro meanwhile. The tick that issued it must then leave the stopped state alone.
TEST_F(MacroEngineFixture, StopFromInsideAnIssuedCommandIsHonoured)
{
    // AddWatch does not go through Issue, so the hook first fires at Clean, within the first tick.
    m_host.onIssue = [this](MacroAction) { m_engine->Stop(); };
    ASSERT_TRUE(StartText("AddWatch,a Clean AddWatch,b"));
    RunTicks(5);
    EXPECT_FALSE(m_engine->Running());
    EXPECT_FALSE(m_engine->TickArmed());
    EXPECT_EQ(Watches(m_host.calls), QStringList({"a"}));
    // A single Close line shows that the tick did not end the macro a second time after the stop.
    EXPECT_EQ(LogText(), "MACRO : AddWatch,a\nMACRO : Clean\nMACRO : Close \n");
}

}  // namespace
