#pragma once

#include "support/debug/DebugStack.h"

#include <gtest/gtest.h>

namespace DebugTest {

// The start of a session test: the session program's workspace, the traffic log on and
// rariro-sim serving, with the debugger stack at hand. For tests only (it needs GoogleTest).
class CSimulatorSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QString error = m_stack.OpenSessionWorkspace();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        m_stack.link.log.SetEnabled(true);
        ASSERT_TRUE(m_stack.StartSimulator()) << m_stack.simulator.Output().toStdString();
    }

    // On to the breakpoint at the marked line (set here), from a new session or a stop.
    void StartAndStopAt(const QString& marker)
    {
        ASSERT_TRUE(m_stack.StartAndStopAt(marker)) << m_stack.DebugText().toStdString();
    }

    CDebugStack m_stack;
    CDebugger& m_debugger = m_stack.debugger;
    IUserInterface& m_ui = m_stack.link.ui;
};

}  // namespace DebugTest
