// Sessions that attach to a target the emulator already runs, and sessions that end leaving it
// running, against rariro-sim: the stop where the target is, no download, no reset, the
// breakpoints of the next run, and the failure of an attach without a port.
#include "TestEnvironment.h"
#include "link/CTrafficLog.h"
#include "support/debug/SessionProgram.h"
#include "support/debug/SimulatorSessionTest.h"

#include <QThread>
#include <gtest/gtest.h>

using DebugTest::CDebugStack;
using DebugTest::SessionLine;

namespace {

class DebuggerAttachTest : public DebugTest::CSimulatorSessionTest {
protected:
    // The lines the endless loop of main runs through, with the function it calls.
    static bool InTheLoop(int line)
    {
        return (line >= SessionLine("/* call line */") &&
                line <= SessionLine("/* cursor line */")) ||
               (line >= SessionLine("/* scale entry */") &&
                line <= SessionLine("/* scale return */") + 1);
    }
    static QByteArray Traffic() { return KorvanTest::ReadFile(CTrafficLog::Path()); }
};

TEST_F(DebuggerAttachTest, DetachLeavesTheTargetRunningAndAttachStopsItWithoutADownload)
{
    StartAndStopAt("/* after setup */");
    m_stack.ToggleBreakpointAt("/* after setup */");  // off again: the detached run must not stop
    EXPECT_FALSE(m_debugger.LeftTargetRunning());
    CTrafficLog::DeleteFile();
    ASSERT_TRUE(m_debugger.DetachSession());
    ASSERT_TRUE(m_stack.WaitForSessionEnd()) << m_stack.DebugText().toStdString();
    EXPECT_TRUE(m_debugger.LeftTargetRunning());
    EXPECT_EQ(CDebuggerState::kTitle, m_ui.Title());
    EXPECT_EQ(CDebuggerState::kStatusExit, m_ui.DebugStatus());
    EXPECT_TRUE(Traffic().contains("+$c#63"));
    EXPECT_FALSE(Traffic().contains("+$k#6B")) << Traffic().constData();  // no Quit

    // It ran on into the loop: the line it was left at runs only once. On a loaded machine the
    // simulator may not have run yet when the stop comes; then it is left running once more.
    // A detach that did not continue the target leaves it on that line every time.
    for (int attempt = 1;; ++attempt) {
        ASSERT_TRUE(m_debugger.AttachSession());
        EXPECT_EQ(CDebuggerState::kTitleDebugging, m_ui.Title());
        ASSERT_TRUE(m_stack.WaitForStop()) << m_stack.DebugText().toStdString();
        if (InTheLoop(m_stack.StopLine()) || attempt == 5) {
            break;
        }
        ASSERT_TRUE(m_debugger.DetachSession());
        ASSERT_TRUE(m_stack.WaitForSessionEnd()) << m_stack.DebugText().toStdString();
        QThread::msleep(50 * attempt);
    }
    EXPECT_TRUE(InTheLoop(m_stack.StopLine())) << m_stack.StopLine();
    EXPECT_TRUE(m_stack.DebugText().contains(">Stop\n"));
    EXPECT_FALSE(m_stack.DebugText().contains(">Reset\n"));
    EXPECT_FALSE(m_stack.DebugText().contains(">Start\n"));
    const QByteArray traffic = Traffic();
    EXPECT_TRUE(traffic.contains("+$k#6B"));
    for (const char* frame : {"+$TC", "+$TD", "+$r#", "+$RST#", "+$I#", "+$pS,", "+$hROM,"}) {
        EXPECT_FALSE(traffic.contains(frame)) << frame;
    }
}

TEST_F(DebuggerAttachTest, AttachToAHaltedTargetStopsWhereItIsAndTheNextRunSetsTheBreakpoints)
{
    StartAndStopAt("/* after call */");
    const int pc = m_debugger.State().ExecutionLocation().programCounter;
    m_debugger.EndSession();  // stopped: the target stays halted
    ASSERT_TRUE(m_stack.WaitForSessionEnd());
    EXPECT_FALSE(m_debugger.LeftTargetRunning());

    ASSERT_TRUE(m_debugger.AttachSession());
    ASSERT_TRUE(m_stack.WaitForStop()) << m_stack.DebugText().toStdString();
    EXPECT_EQ(pc, m_debugger.State().ExecutionLocation().programCounter);
    EXPECT_EQ(SessionLine("/* after call */"), m_stack.StopLine());

    // The workspace's breakpoint is set by Continue as in any session: one turn of the loop on.
    CTrafficLog::DeleteFile();
    m_debugger.GoKey();
    ASSERT_TRUE(m_stack.WaitForStop()) << m_stack.DebugText().toStdString();
    EXPECT_EQ(SessionLine("/* after call */"), m_stack.StopLine());
    EXPECT_TRUE(Traffic().contains("+$Z0,"));
}

TEST_F(DebuggerAttachTest, AttachWithoutAPortEndsWithTheStopMessage)
{
    m_stack.link.sequencer.SetTimeouts(300, 300);
    m_stack.link.settings.m_COM = m_stack.m_dir.filePath("no-such-port");
    ASSERT_TRUE(m_debugger.AttachSession());
    ASSERT_TRUE(m_stack.WaitForSessionEnd()) << m_stack.DebugText().toStdString();
    EXPECT_TRUE(m_stack.DebugText().contains(CCommandSequencer::kStopNotWorking))
        << m_stack.DebugText().toStdString();
    EXPECT_EQ(CDebuggerState::kStatusExit, m_ui.DebugStatus());
    EXPECT_EQ(CDebuggerState::kTitle, m_ui.Title());
    EXPECT_FALSE(m_debugger.State().busy);
}

TEST_F(DebuggerAttachTest, AttachAndDetachRefuseWhatTheyCannotDo)
{
    EXPECT_FALSE(m_debugger.DetachSession());  // no session

    m_stack.link.settings.m_Device = QStringLiteral("-G VA80D590O");  // flash-only: no Stop
    EXPECT_FALSE(m_debugger.AttachSession());
    EXPECT_FALSE(m_debugger.State().debugging);

    CDebugStack noWorkspace;
    EXPECT_FALSE(noWorkspace.debugger.AttachSession());
    EXPECT_FALSE(noWorkspace.debugger.State().debugging);
}

TEST_F(DebuggerAttachTest, DetachWhileRunningIsRefusedAndChangesNothing)
{
    m_debugger.GoKey();
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return m_debugger.State().running.load(); }));
    EXPECT_FALSE(m_debugger.DetachSession());
    EXPECT_FALSE(m_debugger.AttachSession());  // a session runs
    EXPECT_TRUE(m_debugger.State().running);
    EXPECT_TRUE(m_debugger.State().debugging);
    m_debugger.EndSession();
    ASSERT_TRUE(m_stack.WaitForSessionEnd());
}

}  // namespace
