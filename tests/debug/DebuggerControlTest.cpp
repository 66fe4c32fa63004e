// The debugger controller's decisions without a target: the stop handling's branches, the
// refresh it queues, Step Over's temporary breakpoints and the breakpoint rules, on a line table
// made for each case. The port stays closed, so dispatched commands go nowhere and the
// sequencer's current command shows what was sent last.
#include "debug/CHwBreakpointDialog.h"
#include "support/debug/DebugStack.h"
#include "support/debug/SessionProgram.h"

#include <QFile>

#include <gtest/gtest.h>

using DebugTest::CDebugStack;

namespace {

// Highest valid program address of the made-up tables, handed over by StartTable. A program
// counter above it, such as 0x1234, ends the session.
constexpr int kCodeTop = 0x0FFF;

// Holds one debug stack per test and drives the controller directly. A case loads a line table,
// sets the state a target would have left, calls one controller method, then reads the sent
// command, the queue and the debug text.
class DebuggerControlTest : public testing::Test {
protected:
    // Marks the session as under way without starting one, so the controller accepts steps and
    // stops at once. Cases about behaviour outside a session set the flag back to false first.
    void SetUp() override
    {
        const QString error = m_stack.OpenSessionWorkspace();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        m_directory = m_stack.m_dir.path() + QLatin1Char('/');
        m_state.debugging = true;
    }

    // Code of session.c as the cases need it: line 5 at 0x10 (MOV A,R7; JNZ back to 0x10; an
    // instruction at 0x13 that no entry starts), line 6 in two pieces at 0x14 and 0x16, line 7
    // at 0x18 ending in RET, and an SJMP to itself at 0x30 that belongs to no line.
    void LoadTable()
    {
        // The unset bytes stay 0x00, which is NOP on the 8051, so each gap decodes as one-byte
        // instructions.
        std::vector<uint8_t> image(0x40, 0x00);
        image[0x10] = 0xEF;  // MOV A,R7
        image[0x11] = 0x70;  // JNZ 0x10
        // The offset is -3, counted from the next instruction at 0x13, so the jump goes back to
        // 0x10.
        image[0x12] = 0xFD;
        image[0x18] = 0x12;  // LCALL 0x0020
        image[0x19] = 0x00;
        image[0x1A] = 0x20;
        image[0x1B] = 0x22;  // RET
        image[0x30] = 0x80;  // SJMP $
        image[0x31] = 0xFE;
        CLineTable& lines = StartTable(image);
        Add(0x10, 5, 1, 0x14);
        Add(0x11, 5, 0, 0x14);
        Add(0x14, 6, 1, 0x16);
        Add(0x16, 6, 1, 0x18);
        Add(0x18, 7, 1, 0x1C);
        Add(0x1B, 7, 0, 0x1C);
        lines.Finish();
    }
    // A for loop as SDCC lays it out: line 10's test at 0x20 (JNC past the loop to 0x2A), the
    // body, line 11, at 0x23, and line 10 again for the increment at 0x26 (SJMP back to the
    // test), then line 12 at 0x2A.
    void LoadForLoop()
    {
        std::vector<uint8_t> image(0x40, 0x00);
        // Byte by byte from 0x20. The JNC at 0x21 has offset 7, counted from 0x23, and reaches
        // 0x2A. The SJMP at 0x28 has offset 0xF6, which is -10 from 0x2A, and returns to the test
        // at 0x20.
        const uint8_t code[] = {0xC3, 0x50, 0x07, 0x04, 0x04, 0x00,
                                0x05, 0x30, 0x80, 0xF6, 0x22};
        std::copy(std::begin(code), std::end(code), image.begin() + 0x20);
        CLineTable& lines = StartTable(image);
        Add(0x20, 10, 1, 0x23);
        Add(0x21, 10, 0, 0x23);
        Add(0x23, 11, 1, 0x2A);  // the end by line numbers: line 12
        Add(0x24, 11, 0, 0x2A);
        Add(0x25, 11, 0, 0x2A);
        Add(0x26, 10, 1, 0x2A);
        Add(0x28, 10, 0, 0x2A);
        Add(0x2A, 12, 1, 0x2B);
        lines.Finish();
    }
    // Gives back the stack's own table with the case's image and no entries. The caller must add
    // its entries and then call Finish on it.
    CLineTable& StartTable(std::vector<uint8_t> image)
    {
        CLineTable& lines = m_stack.info.Lines();
        lines.SetCodeTop(kCodeTop);
        lines.SetImage(std::move(image));
        lines.Clear();
        return lines;
    }
    // The file name has to match the one StoppedAt records, since both name the same source line.
    void Add(int address, int line, int exact, int next)
    {
        LineEntry e;
        e.address = address;
        e.line = line;
        e.exact = exact;
        e.lang = 1;
        e.filename = QStringLiteral("session.c");
        e.next_address = next;
        m_stack.info.Lines().Append(e);
    }
    void StoppedAt(int pc, int line)
    {
        m_state.SetExecutionLocation({pc, QStringLiteral("session.c"), line - 1, m_directory});
    }
    // A session start on the device (its port missing, the worker ended at once), so that the
    // controller holds the session's view of the device; then the case's table and flags.
    void StartOfflineSession(const QString& device)
    {
        m_stack.link.settings.m_COM = QStringLiteral("/nonexistent/port");
        m_stack.link.settings.m_Device = device;
        // SetUp has already set the flag, so it is taken back for StartSession to begin a session
        // instead of meeting one under way.
        m_state.debugging = false;
        m_debugger.StartSession();
        // The worker must be finished before the queue and the debug text are cleared. Otherwise
        // it could still add to them, and the cases compare both.
        m_stack.link.sequencer.RequestStop();
        m_stack.link.sequencer.WaitForWorker();
        m_stack.link.sequencer.ClearQueue();
        m_stack.link.ui.ClearDebug();
        LoadTable();
        m_state.debugging = true;
    }
    // An empty text makes no claim about the output; the table's cases that step on silently use
    // it.
    bool DebugEndsWith(const QString& text) const
    {
        return text.isEmpty() || Debug().endsWith(text);
    }
    QString Debug() const { return m_stack.DebugText(); }
    QString Current() const { return m_stack.link.sequencer.CurrentCommand(); }
    QStringList Queued() const { return m_stack.link.sequencer.QueuedCommands(); }

    // Must stay the first member: the two references below are bound to parts of it, and members
    // are initialised in the order of their declaration.
    CDebugStack m_stack;
    CDebugger& m_debugger = m_stack.debugger;
    CDebuggerState& m_state = m_debugger.State();
    QString m_directory;
};

// ---- the stop handling ----

struct StopCase {
    // GoogleTest finds this by argument lookup and prints the case's name on a failure; without it
    // the parameter would be shown as raw bytes.
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    int pc;
    // The raw value stored in the state's step mode. A case that steps on must leave it as it was,
    // while a stop resets it to StepNone.
    int stepMode;
    const char* device;
    const char* lastCommand;
    enum { Stops, StepsOn, InfiniteLoop } outcome;
    const char* debugText;
};

class StopHandlingTest : public DebuggerControlTest,
                         public testing::WithParamInterface<StopCase> {};

TEST_P(StopHandlingTest, DecidesWhetherTheTargetStopsOrStepsOn)
{
    const StopCase& c = GetParam();
    LoadTable();
    m_stack.link.settings.m_Device = QString::fromLatin1(c.device);
    // The small-page cases need a session start for the controller to take up the device. It comes
    // before the step mode, last command and running flag are set, so the start cannot overwrite
    // them.
    if (QString::fromLatin1(c.device) == "-G ZENVA21") {
        StartOfflineSession(QString::fromLatin1(c.device));
    }
    m_state.stepMode = c.stepMode;
    m_state.SetLastCommand(QString::fromLatin1(c.lastCommand));
    m_state.running = true;
    // Feeds the stop as a reply text with four hex digits: 0x14 becomes +$0014#00.
    m_debugger.HandleProgramCounter(QString::asprintf("+$%4.4X#00", c.pc));

    EXPECT_EQ(c.pc, m_state.programCounter.load());
    EXPECT_TRUE(DebugEndsWith(QString::fromLatin1(c.debugText))) << Debug().toStdString();
    switch (c.outcome) {
    case StopCase::Stops:
        EXPECT_EQ(CDebuggerState::StepNone, m_state.stepMode.load());
        EXPECT_TRUE(m_state.busy);
        EXPECT_EQ(c.pc, m_state.ExecutionLocation().programCounter);
        // value() yields an empty string for index -1, so an empty queue fails the comparison
        // instead of reading out of range.
        EXPECT_EQ("ProcessingEnding", Queued().value(Queued().size() - 1));
        break;
    case StopCase::StepsOn:
        EXPECT_EQ("Stepi", Current());
        EXPECT_EQ(c.stepMode, m_state.stepMode.load());
        break;
    case StopCase::InfiniteLoop:
        // This branch refreshes the disassembly directly and ends idle, unlike an ordinary stop,
        // which remains busy with its refresh commands queued.
        EXPECT_EQ(1, m_stack.windows.disassembly.m_refreshes.load());
        EXPECT_FALSE(m_state.busy);
        EXPECT_FALSE(m_state.running);
        EXPECT_EQ(CDebuggerState::kStatusStop, m_stack.link.ui.DebugStatus());
        EXPECT_TRUE(m_state.LastCommand().isEmpty());
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Branches, StopHandlingTest,
    testing::Values(
        StopCase{"LineStart", 0x14, 0, "-G DO80Z520", "", StopCase::Stops, ">Stop at 0014\n"},
        StopCase{"InstructionOfALineAfterAStepi", 0x11, 1, "-G DO80Z520", "", StopCase::Stops,
                 ">Stop at 0011\n"},
        StopCase{"InsideAnInstructionNoEntryStarts", 0x13, 0, "-G DO80Z520", "", StopCase::StepsOn,
                 ">Current PC : 0x0013\n"},
        StopCase{"LineStepInsideTheLine", 0x11, 2, "-G DO80Z520", "Next", StopCase::StepsOn, ""},
        StopCase{"LineStepAtASecondPieceOfTheSameLine", 0x16, 2, "-G DO80Z520", "Next",
                 StopCase::StepsOn, ""},
        StopCase{"LineStepAtANewLine", 0x18, 2, "-G DO80Z520", "Next", StopCase::Stops,
                 ">Stop at 0018\n"},
        StopCase{"SmallPageStepiStopEndsTheStep", 0x16, 2, "-G ZENVA21", "Stepi_Stop",
                 StopCase::Stops, ">Stop at 0016\n"},
        StopCase{"SmallPageStepGoesOn", 0x16, 2, "-G ZENVA21", "Next", StopCase::StepsOn, ""},
        StopCase{"SelfLoopWithoutSource", 0x30, 0, "-G DO80Z520", "", StopCase::InfiniteLoop,
                 "/***********************************************************\n"
                 "Cannot find Source line and infinite loop code!\n< current pc = 0x0030 >\n"
                 "0x0030 : 80 FE - SJMP 0xFE\n"
                 "***********************************************************/\n"}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// 0x1234 lies above the 0x0FFF limit, so the controller clears the running flag and asks the
// sequencer's worker to stop rather than looking for a line.
TEST_F(DebuggerControlTest, AStopAboveTheCodeTopEndsTheSession)
{
    LoadTable();
    m_state.running = true;
    m_debugger.HandleProgramCounter(QStringLiteral("+$1234#00"));
    EXPECT_TRUE(Debug().endsWith(">Current PC : 0x1234\n"
                                 "PC address is more than Maximum code address(0xfff)!\n"))
        << Debug().toStdString();
    EXPECT_FALSE(m_state.running);
    EXPECT_TRUE(m_stack.link.sequencer.StopRequested());
}

TEST_F(DebuggerControlTest, RefreshIsQueuedInItsOrderForTheShownWindows)
{
    m_stack.ToggleBreakpointAt("/* call line */");
    m_stack.workspace.HwBreakpoints() << "[XDATA]0x20";
    // The two callbacks queue a recognisable command at the moment the views are asked for their
    // reads, which makes their place in the refresh order visible.
    m_stack.views.m_watchReads = [&] { m_stack.link.sequencer.QueueCommand("Display counter"); };
    m_stack.views.m_memoryReads = [&] { m_stack.link.sequencer.QueueCommand("protocol start"); };
    // Absent from the expected list below: a refresh replaces whatever was still waiting.
    m_stack.link.sequencer.QueueCommand("left over");
    m_debugger.QueueRefresh();
    const QString clear = "Clear" + m_stack.SourcePath() + ":" +
                          QString::number(DebugTest::SessionLine("/* call line */"));
    EXPECT_EQ((QStringList{"Sfr", "Display counter", clear, "CrHwbreakx0x20", "Disassemble",
                           "protocol start", "Regi", "ProcessingEnding"}),
              Queued());

    // With the windows hidden and the clearing of breakpoints switched off, only the closing
    // command is left. It also shows that the first refresh's commands are not carried over.
    m_stack.views.ShowAll(false);
    m_debugger.ToggleDontClearBreakpoints();
    m_debugger.QueueRefresh();
    EXPECT_EQ(QStringList{"ProcessingEnding"}, Queued());
}

// ---- stepping ----

TEST_F(DebuggerControlTest, StepOverRunsToWhereControlLeavesTheLine)
{
    LoadTable();
    StoppedAt(0x10, 5);
    m_debugger.StepOver();
    EXPECT_EQ(CDebuggerState::StepLine, m_state.stepMode.load());
    // The jump back to the line's own start stays in the line: only the fall-through after its
    // last instruction leaves it.
    EXPECT_EQ("protocol Z0,0013 \r\n", Current());
    // Continue waits behind the breakpoint command, so the target cannot run before the breakpoint
    // is set.
    EXPECT_EQ((QStringList{"Continue"}), Queued());
    EXPECT_TRUE(m_debugger.Stepping());
    EXPECT_TRUE(m_state.running);  // Stop is offered for the whole step
    EXPECT_TRUE(Debug().endsWith(">Next\n"));
}

TEST_F(DebuggerControlTest, StepOverSetsNoBreakpointWhereTheUserHasOne)
{
    LoadForLoop();
    m_debugger.ToggleBreakpoint(m_stack.SourcePath(), 11 - 1);
    StoppedAt(0x26, 10);  // the for line's increment: it leaves to the body or past the loop
    m_debugger.StepOver();
    EXPECT_EQ("Break" + m_stack.SourcePath() + ":11", Current());
    EXPECT_EQ((QStringList{"protocol Z0,002A \r\n", "Continue"}), Queued());
}

TEST_F(DebuggerControlTest, StepOverOfTheLastBodyLineStopsAtTheForLinesIncrement)
{
    LoadForLoop();
    StoppedAt(0x23, 11);
    m_debugger.StepOver();
    // Not at line 12 past the loop, where the next higher line number starts.
    EXPECT_EQ("protocol Z0,0026 \r\n", Current());
    EXPECT_EQ((QStringList{"Continue"}), Queued());
}

TEST_F(DebuggerControlTest, StepOverAtARetSingleStepsIt)
{
    LoadTable();
    StoppedAt(0x1B, 7);
    // A RET's destination is on the stack and cannot be read from the code, so there is no address
    // for a temporary breakpoint. The step mode still covers the whole line.
    m_debugger.StepOver();
    EXPECT_EQ(CDebuggerState::StepLine, m_state.stepMode.load());
    EXPECT_EQ("Stepi", Current());
}

TEST_F(DebuggerControlTest, StopDuringASingleSteppingStepSendsNothingAndEndsItAtTheNextStop)
{
    LoadTable();
    StoppedAt(0x18, 7);
    m_debugger.StepInto();
    ASSERT_EQ("Stepi", Current());
    m_debugger.Stop();
    EXPECT_EQ("Stepi", Current());  // no "k" to a halted target
    m_debugger.HandleProgramCounter(QStringLiteral("+$0011#00"));
    EXPECT_FALSE(m_debugger.Stepping());
    EXPECT_TRUE(Debug().endsWith(">Step stopped\n>Stop at 0011\n")) << Debug().toStdString();
    EXPECT_EQ("ProcessingEnding", Queued().value(Queued().size() - 1));
}

TEST_F(DebuggerControlTest, StopWhileAStepRunsTheTargetSendsStop)
{
    LoadTable();
    StoppedAt(0x10, 5);
    m_debugger.StepOver();
    // Drops the step's Continue, which is still waiting because no reply ever comes, so that Stop
    // is the next command to go out.
    m_stack.link.sequencer.ClearQueue();
    m_debugger.Stop();
    EXPECT_EQ("Stop", Current());
}

TEST_F(DebuggerControlTest, ResetAndRunRefusesDuringAStepAndStopsARunningTargetFirst)
{
    LoadTable();
    StoppedAt(0x10, 5);
    m_debugger.StepOver();
    m_stack.link.sequencer.ClearQueue();
    m_debugger.ResetAndRun();
    EXPECT_TRUE(Debug().endsWith(CDebugger::kStepUnderWay));
    EXPECT_TRUE(Queued().isEmpty());

    m_debugger.HandleProgramCounter(QStringLiteral("+$0014#00"));  // the step ends
    m_stack.link.sequencer.ClearQueue();
    // The result is discarded on purpose: it empties the list, so that only the command added
    // below can appear in the queue.
    m_stack.link.sequencer.TakeAfterStopCommands();
    m_state.running = true;  // the user's Go
    m_stack.link.sequencer.AddAfterStopCommand(QStringLiteral("protocol z0,0040 \r\n"));
    m_debugger.ResetAndRun();
    EXPECT_EQ("Stop", Current());
    const QStringList queued = Queued();
    ASSERT_FALSE(queued.isEmpty());
    // Commands kept for after the stop go ahead of the reset sequence, so this breakpoint is
    // removed before the program runs again.
    EXPECT_EQ("protocol z0,0040 \r\n", queued.first());
    EXPECT_EQ("ResetAndRun", queued.last());
    EXPECT_TRUE(queued.contains("Test_r"));
}

TEST_F(DebuggerControlTest, GoWhileTheTargetRunsIsRefusedWithAMessage)
{
    LoadTable();
    m_state.running = true;
    m_debugger.Continue();
    EXPECT_TRUE(Debug().endsWith(CDebugger::kAlreadyRunning));
    // A refusal must not touch the link: the message is the only effect.
    EXPECT_TRUE(Current().isEmpty());
}

TEST_F(DebuggerControlTest, StepIntoALineWithACallStepsByInstructions)
{
    LoadTable();
    StoppedAt(0x18, 7);
    m_debugger.StepInto();
    EXPECT_EQ("Stepi", Current());
    EXPECT_EQ(CDebuggerState::StepLine, m_state.stepMode.load());
    EXPECT_FALSE(m_state.busy);
    EXPECT_TRUE(m_state.running);
    EXPECT_EQ(CDebuggerState::kStep, m_state.LastCommand());
    EXPECT_TRUE(Debug().endsWith(">Step\n"));
}

TEST_F(DebuggerControlTest, StepIntoALineWithoutACallStepsOver)
{
    LoadTable();
    StoppedAt(0x10, 5);
    m_debugger.StepInto();
    EXPECT_EQ("protocol Z0,0013 \r\n", Current());
    EXPECT_TRUE(Debug().endsWith(">Next\n"));
}

TEST_F(DebuggerControlTest, StopOnASmallPageDeviceEndsTheStepAtTheNextStop)
{
    StartOfflineSession(QStringLiteral("-G ZENVA21"));
    // The session start may leave either flag set; both are cleared so the step begins from a
    // stopped, idle target.
    m_state.busy = false;
    m_state.running = false;
    StoppedAt(0x10, 5);

    m_debugger.StepOver();  // single steps on this device
    EXPECT_EQ("Stepi", Current());
    EXPECT_TRUE(m_state.running);
    m_debugger.Stop();
    // The request is kept as the last command, to be seen when the running single step reports its
    // stop.
    EXPECT_EQ(CDebuggerState::kStepiStop, m_state.LastCommand());
    EXPECT_EQ("Stepi", Current());  // nothing sent
}

// ---- breakpoints ----

TEST_F(DebuggerControlTest, SmallPageDevicesHoldAtMostEightBreakpoints)
{
    m_state.debugging = false;
    m_stack.link.settings.m_Device = QStringLiteral("-G ZENVA21");
    for (int line = 10; line < 18; ++line) {
        ASSERT_EQ(CDebugger::ToggleResult::Added,
                  m_debugger.ToggleBreakpoint(m_stack.SourcePath(), line));
    }
    EXPECT_EQ(CDebugger::ToggleResult::LimitReached,
              m_debugger.ToggleBreakpoint(m_stack.SourcePath(), 20));
    EXPECT_EQ(QStringList{CDebugger::kTooManyBreakpoints}, m_stack.link.ui.Messages());
    EXPECT_EQ(CDebugger::ToggleResult::Removed,
              m_debugger.ToggleBreakpoint(m_stack.SourcePath(), 10));
    EXPECT_EQ(CDebugger::ToggleResult::Added,
              m_debugger.ToggleBreakpoint(m_stack.SourcePath(), 20));
}

TEST_F(DebuggerControlTest, ToggleWhileRunningIsRefused)
{
    m_state.running = true;
    EXPECT_EQ(CDebugger::ToggleResult::Running,
              m_debugger.ToggleBreakpoint(m_stack.SourcePath(), 10));
    EXPECT_TRUE(Debug().endsWith(CDebugger::kCannotBreakWhileRunning));
    EXPECT_FALSE(m_stack.workspace.Project().HasBreakpoint(m_stack.SourcePath(), 11));
}

TEST_F(DebuggerControlTest, SavingAFileMovesItsBreakpointsToTheMarks)
{
    m_state.debugging = false;
    m_debugger.ToggleBreakpoint(m_stack.SourcePath(), 9);
    m_debugger.ReRegisterBreakpoints(m_stack.SourcePath(), {11, 14});
    const CProjectFile& project = m_stack.workspace.Project();
    EXPECT_FALSE(project.HasBreakpoint(m_stack.SourcePath(), 10));
    EXPECT_TRUE(project.HasBreakpoint(m_stack.SourcePath(), 12));
    EXPECT_TRUE(project.HasBreakpoint(m_stack.SourcePath(), 15));
}

TEST_F(DebuggerControlTest, HardwareBreakpointDialogEditsTheWorkspaceList)
{
    CHwBreakpointDialog dialog(m_stack.workspace, QStringLiteral("-G DO80Z520"));
    EXPECT_FALSE(dialog.IdataShown());
    dialog.SelectIdata(true);  // not offered for this device
    for (const char* address : {"0x10", "20", "0x30", "40"}) {
        dialog.Add(QString::fromLatin1(address));
    }
    // Rows 3 and 1 are the entries 40 and 20. With the higher row first, removing it does not
    // shift the other.
    dialog.Remove({3, 1});
    EXPECT_EQ((QStringList{"[XDATA]0x10", "[XDATA]0x30"}), dialog.Entries());
    ASSERT_TRUE(dialog.Ok());
    // Emptying the list in memory before loading proves that Ok stored the entries and did not
    // just change the list.
    m_stack.workspace.HwBreakpoints().clear();
    m_stack.workspace.LoadHwBreakpoints();
    EXPECT_EQ((QStringList{"[XDATA]0x10", "[XDATA]0x30"}), m_stack.workspace.HwBreakpoints());

    // What does not parse or fit is refused, and the list stays as it was.
    for (const char* address : {"abc", "70000", "0x10000", ""}) {
        // 70000 exceeds 16 bits whether read as decimal or hex, and 0x10000 is the first address
        // past 0xFFFF.
        EXPECT_FALSE(dialog.Add(QString::fromLatin1(address))) << address;
    }
    EXPECT_EQ(2, dialog.Entries().size());
    EXPECT_TRUE(dialog.BadAddressMessage("abc").contains("XDATA"));

    CHwBreakpointDialog smallPage(m_stack.workspace, QStringLiteral("-G ZENVA21"));
    EXPECT_TRUE(smallPage.IdataShown());
    smallPage.SelectIdata(true);
    EXPECT_TRUE(smallPage.Add(QStringLiteral("0x7F")));
    EXPECT_EQ("[IDATA]0x7F", smallPage.Entries().last());
    // 0x100 would fit XDATA; it is refused because the IDATA choice allows one byte of address, up
    // to 0xFF.
    EXPECT_FALSE(smallPage.Add(QStringLiteral("0x100")));  // past the internal RAM
    EXPECT_EQ("[IDATA]0x7F", smallPage.Entries().last());
}

TEST_F(DebuggerControlTest, GoWithoutABuiltImageOnlyClearsRunAfterBuild)
{
    m_state.debugging = false;
    QFile::remove(m_stack.workspace.Main().HexPath());
    // A run is pending from a build. Go must reset this even when it finds no hex file, or the
    // state would stay set with nothing to run.
    m_stack.link.buildState.Set(CBuildState::RunAfterBuild);
    m_debugger.Go();
    EXPECT_EQ(CBuildState::Idle, m_stack.link.buildState.Value());
    EXPECT_FALSE(m_state.debugging);
    EXPECT_TRUE(Debug().isEmpty());
}

}  // namespace
