// Debug sessions of the debugger controller against rariro-sim on a pseudo-terminal, with the
// session program built by the host's SDCC: breakpoints on C lines, the stepping commands, the
// run-state words and the DEBUG tab's texts.
#include "TestEnvironment.h"
#include "support/debug/SessionProgram.h"
#include "support/debug/SimulatorSessionTest.h"

#include <gtest/gtest.h>

using DebugTest::SessionLine;

namespace {

// Sends one debugger command at a time to the simulated target and compares the resulting stop,
// status word, title and DEBUG text. A test first brings the session to a marked line or sets it
// running, then issues the command under test. Commands return before the target has come to rest,
// so WaitForStop or WaitForSessionEnd must succeed before the stop line or program counter means
// anything. Two tests also switch on the traffic log to check which frames went to the emulator.
class DebuggerSessionTest : public DebugTest::CSimulatorSessionTest {
protected:
    // A reference, so each read sees the live state; the base class is constructed first, so
    // m_debugger exists when this is bound.
    CDebuggerState& m_state = m_debugger.State();
};

TEST_F(DebuggerSessionTest, GoStopsAtABreakpointOnACLine)
{
    StartAndStopAt("/* after setup */");
    EXPECT_TRUE(m_state.debugging);
    EXPECT_EQ(CDebuggerState::kTitleDebugging, m_ui.Title());
    EXPECT_EQ(CDebuggerState::kStatusStop, m_ui.DebugStatus());
    // The expected text is built from the current program counter, in upper-case hex of at least
    // four digits: 0x1A would read 001A.
    EXPECT_TRUE(m_stack.DebugText().contains(
        QString::asprintf(">Stop at %4.4X\n", m_state.ExecutionLocation().programCounter)));

    m_debugger.EndSession();
    ASSERT_TRUE(m_stack.WaitForSessionEnd());
    EXPECT_EQ(CDebuggerState::kStatusExit, m_ui.DebugStatus());
    EXPECT_EQ(CDebuggerState::kTitle, m_ui.Title());
}

TEST_F(DebuggerSessionTest, StepOverACallStopsOnTheNextLine)
{
    StartAndStopAt("/* call line */");
    m_debugger.StepOver();
    ASSERT_TRUE(m_stack.WaitForStop()) << m_stack.DebugText().toStdString();
    EXPECT_EQ(SessionLine("/* after call */"), m_stack.StopLine());
    EXPECT_TRUE(m_stack.DebugText().contains(">Next\n"));
}

TEST_F(DebuggerSessionTest, StepIntoACallStopsInTheFunction)
{
    StartAndStopAt("/* call line */");
    m_debugger.StepInto();
    ASSERT_TRUE(m_stack.WaitForStop()) << m_stack.DebugText().toStdString();
    EXPECT_EQ(SessionLine("/* scale entry */"), m_stack.StopLine())
        << m_stack.DebugText().toStdString();
    EXPECT_TRUE(m_stack.DebugText().contains(">Step\n"));
}

TEST_F(DebuggerSessionTest, StepiStopsAfterOneInstructionOrAtTheNextLineStart)
{
    StartAndStopAt("/* after setup */");
    // Taken before the command, because the next stop replaces the execution location.
    const int before = m_state.ExecutionLocation().programCounter;
    m_debugger.Stepi();
    ASSERT_TRUE(m_stack.WaitForStop()) << m_stack.DebugText().toStdString();
    const int after = m_state.ExecutionLocation().programCounter;
    EXPECT_GT(after, before);
    QString file;
    int exact = 0;
    // FindLine gives -1 for an address without a source line; file and exact merely receive its
    // other results.
    EXPECT_NE(-1, m_stack.info.Lines().FindLine(after, file, exact));
    EXPECT_TRUE(m_stack.DebugText().contains(">Stepi\n"));
}

TEST_F(DebuggerSessionTest, RunToCursorLeavesItsBreakpointAndStopsThere)
{
    m_debugger.RunToCursor(m_stack.SourcePath(), SessionLine("/* cursor line */") - 1);
    ASSERT_TRUE(m_stack.WaitForStop()) << m_stack.DebugText().toStdString();
    EXPECT_EQ(SessionLine("/* cursor line */"), m_stack.StopLine());
    EXPECT_TRUE(m_stack.workspace.Project().HasBreakpoint(m_stack.SourcePath(),
                                                          SessionLine("/* cursor line */")));
}

TEST_F(DebuggerSessionTest, DataBreakpointStopsAfterTheWrite)
{
    StartAndStopAt("/* after setup */");
    const int lineStart = m_state.ExecutionLocation().programCounter;
    // counter lives at 0x16 of the internal RAM (see the program's .cdb); this line writes it.
    m_stack.workspace.HwBreakpoints() << QStringLiteral("[IDATA]0x16");
    // With the code breakpoint left on, a later pass of the loop could stop on this same line
    // without the data breakpoint having worked.
    m_stack.ToggleBreakpointAt("/* after setup */");  // off again
    m_debugger.GoKey();
    ASSERT_TRUE(m_stack.WaitForStop()) << m_stack.DebugText().toStdString();
    // The target stops right after the instruction that wrote, still inside the line.
    EXPECT_EQ(SessionLine("/* after setup */"), m_stack.StopLine());
    // The line alone would not prove that the target moved; a higher address in it does.
    EXPECT_GT(m_state.ExecutionLocation().programCounter, lineStart);
}

TEST_F(DebuggerSessionTest, ContinueRunsToTheNextBreakpointHit)
{
    StartAndStopAt("/* after call */");
    const QString before = m_stack.DebugText();
    m_debugger.GoKey();
    // The loop comes back to the line it left, so the stop line cannot show that the target ran. A
    // changed DEBUG text shows that the command took effect before the stop is awaited.
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return m_stack.DebugText() != before; }));
    ASSERT_TRUE(m_stack.WaitForStop()) << m_stack.DebugText().toStdString();
    EXPECT_EQ(SessionLine("/* after call */"), m_stack.StopLine());
    EXPECT_TRUE(m_stack.DebugText().contains(">Continue\n"));
}

TEST_F(DebuggerSessionTest, StopWhileRunningStopsOnASourceLine)
{
    m_debugger.GoKey();
    // Stop needs a running target, and the run state is set some time after GoKey returns.
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return m_state.running.load(); }));
    EXPECT_EQ(CDebuggerState::kStatusRun, m_ui.DebugStatus());
    ASSERT_TRUE(m_debugger.CanStop());
    m_debugger.Stop();
    ASSERT_TRUE(m_stack.WaitForStop()) << m_stack.DebugText().toStdString();
    QString file;
    int exact = 0;
    EXPECT_NE(
        -1, m_stack.info.Lines().FindLine(m_state.ExecutionLocation().programCounter, file, exact));
}

TEST_F(DebuggerSessionTest, ResetAndRunResendsTheSettingsButNoDownload)
{
    StartAndStopAt("/* after setup */");
    // The log starts after the first stop, so the frames of the session's start, with its
    // download, cannot satisfy or spoil the checks below.
    CTrafficLog::DeleteFile();
    m_stack.link.log.SetEnabled(true);
    m_debugger.ResetAndRun();
    // Read before any waiting: the status word must change within the call itself.
    EXPECT_EQ(CDebuggerState::kStatusReset, m_ui.DebugStatus());
    ASSERT_TRUE(m_stack.WaitForStop()) << m_stack.DebugText().toStdString();
    EXPECT_EQ(SessionLine("/* after setup */"), m_stack.StopLine());
    const QByteArray traffic = KorvanTest::ReadFile(CTrafficLog::Path());
    // Frames ending in a comma are matched up to their arguments, those ending in # as a whole.
    for (const char* frame :
         {"+$r#", "+$pS,", "+$hROM,", "+$hRAM,", "+$hCLK,", "+$hRST,", "+$Z0,", "+$I#"}) {
        EXPECT_TRUE(traffic.contains(frame)) << frame;
    }
    EXPECT_FALSE(traffic.contains("+$TC#"));
    EXPECT_FALSE(traffic.contains("+$TD#"));
}

TEST_F(DebuggerSessionTest, StopDebuggingWhileRunningEndsTheSession)
{
    m_debugger.GoKey();
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return m_state.running.load(); }));
    m_debugger.EndSession();
    ASSERT_TRUE(m_stack.WaitForSessionEnd());
    EXPECT_EQ(CDebuggerState::kStatusExit, m_ui.DebugStatus());
    // No stop came before the end, so ending the session itself has to clear both flags and close
    // the port.
    EXPECT_FALSE(m_state.busy);
    EXPECT_FALSE(m_state.running);
    EXPECT_FALSE(m_stack.link.link.PortOpen());
}

TEST_F(DebuggerSessionTest, DontClearBpKeepsTheBreakpointsInTheEmulator)
{
    // Switched on before the session starts, so it already applies at the first stop.
    m_debugger.ToggleDontClearBreakpoints();
    StartAndStopAt("/* after call */");
    CTrafficLog::DeleteFile();
    m_stack.link.log.SetEnabled(true);
    m_debugger.GoKey();
    ASSERT_TRUE(m_stack.WaitForStop()) << m_stack.DebugText().toStdString();
    EXPECT_EQ(SessionLine("/* after call */"), m_stack.StopLine());
    const QByteArray traffic = KorvanTest::ReadFile(CTrafficLog::Path());
    // Z0 sets a breakpoint and z0 removes one. Those set for the first run precede the log, so
    // continuing must send neither.
    EXPECT_FALSE(traffic.contains("+$Z0,")) << traffic.constData();
    EXPECT_FALSE(traffic.contains("+$z0,")) << traffic.constData();
}

}  // namespace
