// Commands whose effect can never come, and failures a macro goes on after: the engine decides
// at once or reports them, instead of waiting for ever or passing them over.
#include "MacroEngineFixture.h"

namespace {

TEST_F(MacroEngineFixture, DisabledBuildOrWriteFlashFailsAtTheNextTick)
{
    m_host.disabled = {MacroAction::RebuildAll, MacroAction::UpdateFlash};
    for (const char* command : {"Build", "WriteFlash"}) {
        ASSERT_TRUE(StartText(QString::fromLatin1(command)));
        RunTicks(1);
        EXPECT_FALSE(m_engine->Running()) << command;
    }
    EXPECT_EQ(LogText(), "MACRO : WriteFlash\nMACRO : WRITEFLASH_ERROR \nMACRO : Close \n");
    ASSERT_EQ(m_recorder.run.outcomes.size(), 2u);
    EXPECT_EQ(m_recorder.run.outcomes[0].error, "MACRO : BUILD_ERROR \n");
}

// During a debug session Build & Run first stops the debugger and retries a second later: the
// check waits for that retry and its start, not for the moment in between.
TEST_F(MacroEngineFixture, ExecuteWaitsForTheRetryOfBuildAndRun)
{
    m_host.runPending = true;
    ASSERT_TRUE(StartText("Execute AddWatch,x"));
    RunTicks(3);
    EXPECT_TRUE(m_engine->Running());
    EXPECT_TRUE(m_recorder.run.outcomes.empty());
    m_host.runPending = false;
    m_host.debugging = true;
    RunTicks(3);
    ASSERT_EQ(m_recorder.run.outcomes.size(), 1u);
    EXPECT_TRUE(m_recorder.run.outcomes[0].success);
    EXPECT_TRUE(LogText().contains("MACRO : AddWatch,x\n"));
}

TEST_F(MacroEngineFixture, StopForATimeOutKeepsThePendingCheck)
{
    ASSERT_TRUE(StartText("Build"));
    RunTicks(2);
    m_engine->Stop(MacroEndReason::TimedOut);
    ASSERT_TRUE(m_recorder.run.end.has_value());
    EXPECT_EQ(m_recorder.run.end->reason, MacroEndReason::TimedOut);
    EXPECT_EQ(m_recorder.run.end->command, "Build");
    EXPECT_TRUE(m_recorder.run.end->outcomePending);
}

TEST_F(MacroEngineFixture, AnOpenProjectCutAtItsLengthOpensNothing)
{
    const QString directory = QStringLiteral("/w/") + QString(500, u'd');
    ASSERT_TRUE(StartText(QStringLiteral("OpenProject,%1,demo AddWatch,x").arg(directory)));
    RunTicks(2);
    EXPECT_TRUE(m_host.calls.filter(QStringLiteral("OpenWorkspace")).isEmpty());
    ASSERT_EQ(m_recorder.run.faults.size(), 1u);
    EXPECT_TRUE(m_recorder.run.faults[0].description.contains(QStringLiteral("longer than 499")));
}

}  // namespace
