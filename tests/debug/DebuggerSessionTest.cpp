// Debug sessions of the debugger controller against rariro-sim on a pseudo-terminal, with the
// session program built by the host's SDCC: breakpoints on C lines, the stepping commands, the
// run-state words and the DEBUG tab's texts.
#include "TestEnvironment.h"
#include "support/debug/DebugStack.h"
#include "support/debug/SessionProgram.h"

#include <gtest/gtest.h>

using DebugTest::CDebugStack;
using DebugTest::SessionLine;

namespace {

class DebuggerSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QString error = m_stack.OpenSessionWorkspace();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        m_stack.link.log.SetEnabled(true);
        ASSERT_TRUE(m_stack.StartSimulator()) << m_stack.simulator.Output().toStdString();
    }

    // Go to the breakpoint at the marked line, from a new session.
    void StartAndStopAt(const QString& marker)
    {
        m_stack.ToggleBreakpointAt(marker);
        m_debugger.GoKey();
        ASSERT_TRUE(m_stack.WaitForStop()) << m_stack.DebugText().toStdString();
        ASSERT_EQ(SessionLine(marker), m_stack.StopLine()) << m_stack.DebugText().toStdString();
    }

    CDebugStack m_stack;
    CDebugger& m_debugger = m_stack.debugger;
    CDebuggerState& m_state = m_debugger.State();
    IUserInterface& m_ui = m_stack.link.ui;
};

TEST_F(DebuggerSessionTest, GoStopsAtABreakpointOnACLine)
{
    StartAndStopAt("/* after setup */");
    EXPECT_TRUE(m_state.debugging);
    EXPECT_EQ(CDebuggerState::kTitleDebugging, m_ui.Title());
    EXPECT_EQ(CDebuggerState::kStatusStop, m_ui.DebugStatus());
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

}  // namespace
