/*
 * Drives the user interface logic through its headless form and checks what a user or a calling
 * thread would notice: tab texts, panes, questions, commands handed over and timers. Text appended
 * to a tab goes both into that tab, which is bounded, and to an output sink, which gets the full
 * stream. Worker threads hand over commands and arm or kill timers, while the handlers run on the
 * thread of the test. That thread therefore has to wait with WaitUntil before it joins a worker
 * whose commands it must run.
 */
#include "TestEnvironment.h"
#include "seam/CHeadlessUi.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using KorvanTest::WaitUntil;

namespace {

class UserInterfaceTest : public testing::Test {
protected:
    // The sinks collect everything printed, so a test can compare the stream with what a tab still
    // holds.
    UserInterfaceTest()
    {
        m_ui.SetOutputSink([this](const QString& t) { m_out += t; });
        m_ui.SetErrorSink([this](const QString& t) { m_err += t; });
    }
    CHeadlessUi m_ui;
    QString m_out;
    QString m_err;
};

TEST_F(UserInterfaceTest, OutputSwitchesTabsUnlessMacroRuns)
{
    EXPECT_EQ(m_ui.CurrentTab(), IUserInterface::TabBuild);
    m_ui.AppendDebug(">Start\n");
    EXPECT_EQ(m_ui.CurrentTab(), IUserInterface::TabDebug);
    m_ui.AppendBuild("compiling\n");
    EXPECT_EQ(m_ui.CurrentTab(), IUserInterface::TabBuild);

    // While a macro runs, text still reaches its tab and the sink, but the tab in front stays the
    // same.
    m_ui.SetMacroRunning(true);
    m_ui.AppendDebug(">Stop at 0012\n");
    EXPECT_EQ(m_ui.CurrentTab(), IUserInterface::TabBuild);
    m_ui.SetMacroRunning(false);

    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug), ">Start\n>Stop at 0012\n");
    EXPECT_EQ(m_ui.ActiveText(), "compiling\n");
    // The sink has the pieces in the order they were appended, whichever tab they went to.
    EXPECT_EQ(m_out, ">Start\ncompiling\n>Stop at 0012\n");
    m_ui.ClearDebug();
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug), "");
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabBuild), "compiling\n");
}

// A long session's tab keeps its last kTabTail characters from a line start, the sink still gets
// every line once, and a long tab cleared and shown again with more prints only what is new.
TEST_F(UserInterfaceTest, TabsKeepABoundedTailAndTheSinkEveryLine)
{
    const QString line = QStringLiteral(">Stop at %1\n");
    QString all;
    // Three times the limit forces the tab to be cut. The padded number makes each line unique,
    // for example ">Stop at 000042".
    for (int i = 0; all.size() < 3 * CHeadlessUi::kTabTail; ++i) {
        const QString piece = line.arg(i, 6, 10, QChar(u'0'));
        all += piece;
        m_ui.AppendBuild(piece);
    }
    EXPECT_EQ(m_out, all);
    const QString tab = m_ui.TabText(IUserInterface::TabBuild);
    // The margin of a quarter means the tab need not be cut on every append.
    EXPECT_LE(tab.size(), CHeadlessUi::kTabTail + CHeadlessUi::kTabTail / 4);
    EXPECT_GE(tab.size(), CHeadlessUi::kTabTail - line.size());
    EXPECT_TRUE(all.endsWith(tab));
    EXPECT_TRUE(tab.startsWith(">Stop at "));

    m_out.clear();
    m_ui.ClearBuild();
    // The repeated text is about three times what the tab keeps, yet it is recognised as already
    // printed and only the last line reaches the sink.
    m_ui.AppendBuild(all + "0 error(s)\n");
    EXPECT_EQ(m_out, "0 error(s)\n");
    m_ui.ClearBuild();
    m_ui.AppendBuild("other\n");  // not the text shown before: printed whole
    EXPECT_EQ(m_out, "0 error(s)\nother\n");
}

TEST_F(UserInterfaceTest, FindTabsRotateAndActiveTextSelectsFindTab)
{
    // Three find tabs take turns, so four steps from index 0 go 1, 2, 0, 1; index 1 is TabFind2.
    for (int i = 0; i < 4; ++i) {
        m_ui.NextFindTab();
    }
    EXPECT_EQ(m_ui.CurrentFindTab(), 1);
    EXPECT_EQ(m_ui.CurrentTab(), IUserInterface::TabFind2);
    m_ui.AppendFind("hit\n");
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabFind2), "hit\n");
    m_ui.ClearFind();
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabFind2), "");

    EXPECT_EQ(CUserInterfaceCore::TabTitle(IUserInterface::TabFind3), "  Find in Files 3  ");
    EXPECT_EQ(CUserInterfaceCore::TabTitle(IUserInterface::TabBuild), "   BUILD   ");
}

TEST_F(UserInterfaceTest, PanesAndTitleStartAsTheFrameShowsThem)
{
    EXPECT_EQ(m_ui.DebugStatus(), "EXIT");
    EXPECT_EQ(m_ui.LinePane(), "LINE");
    EXPECT_EQ(m_ui.Title(), "KORVAN");
    m_ui.SetDebugStatus("RUN");
    EXPECT_EQ(m_ui.DebugStatus(), "RUN");
}

TEST_F(UserInterfaceTest, HandOverRunsOnUserInterfaceThreadAndIgnoresUnknownTexts)
{
    std::atomic<int> executeLines{0};
    std::atomic<bool> onUiThread{false};
    m_ui.RegisterHandOver("SetExecuteLine", [&] {
        onUiThread = m_ui.OnUserInterfaceThread();
        ++executeLines;
    });
    std::atomic<bool> done{false};
    std::thread worker([&] {
        m_ui.HandOver(IUserInterface::HandOverTitle, "KORVAN - Debugging");
        // Only this command has a handler. The unregistered name and the unknown kind 7 must pass
        // without effect and without stopping the worker.
        m_ui.HandOver(IUserInterface::HandOverCommand, "SetExecuteLine");
        m_ui.HandOver(IUserInterface::HandOverCommand, "NoSuchCommand");
        m_ui.HandOver(7, "x");
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(m_ui.Title(), "KORVAN - Debugging");
    EXPECT_EQ(executeLines, 1);
    EXPECT_TRUE(onUiThread);

    // There is no wait before the check, so on its own thread the handler has to run before
    // HandOver returns.
    m_ui.HandOver(IUserInterface::HandOverCommand, "SetExecuteLine");  // from the same thread
    EXPECT_EQ(executeLines, 2);
}

TEST_F(UserInterfaceTest, HandOverFromWorkerWhileTimerFires)
{
    std::atomic<int> timerRuns{0};
    // Starts as true so that only the handler can make the final check pass.
    std::atomic<bool> timerArmedInHandler{true};
    m_ui.SetTimerHandler(IUserInterface::TimerReply, [&] {
        timerArmedInHandler = m_ui.TimerArmed(IUserInterface::TimerReply);
        ++timerRuns;
    });
    std::atomic<int> handOvers{0};
    m_ui.RegisterHandOver("ProcessingEnding", [&] { ++handOvers; });

    std::atomic<bool> done{false};
    std::thread worker([&] {
        m_ui.ArmTimer(IUserInterface::TimerReply, 5);
        // Fifty pauses of 500 microseconds last at least 25 ms, so the 5 ms timer falls due while
        // commands are still being handed over.
        for (int i = 0; i < 50; ++i) {
            m_ui.HandOver(IUserInterface::HandOverCommand, "ProcessingEnding");
            QThread::usleep(500);
        }
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done.load() && timerRuns.load() == 1; }));
    worker.join();
    EXPECT_EQ(handOvers, 50);
    EXPECT_EQ(timerRuns, 1);            // single shot
    EXPECT_FALSE(timerArmedInHandler);  // cancelled before its handler runs
}

TEST_F(UserInterfaceTest, KilledTimerNeverFiresEvenWhenKilledFromAnotherThread)
{
    std::atomic<int> runs{0};
    m_ui.SetTimerHandler(IUserInterface::TimerStopWatchdog, [&] { ++runs; });
    m_ui.ArmTimer(IUserInterface::TimerStopWatchdog, 1);
    // Joining at once ensures that the kill is complete before the expiry can be handled.
    std::thread([&] { m_ui.KillTimer(IUserInterface::TimerStopWatchdog); }).join();
    QThread::msleep(10);  // the QTimer has expired by now; its expiry must be dropped
    // The condition never holds, so this waits the full 30 ms and gives a late expiry the chance
    // to run the handler.
    WaitUntil([] { return false; }, 30);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(m_ui.TimerArmed(IUserInterface::TimerStopWatchdog));

    // Re-arming from a worker: the newest arming counts.
    std::thread([&] {
        m_ui.ArmTimer(IUserInterface::TimerStopWatchdog, 1000);
        m_ui.ArmTimer(IUserInterface::TimerStopWatchdog, 1);
    }).join();
    // The limit of 500 ms is below the first arming's 1000 ms, so the wait succeeds only if the
    // second arming replaced it.
    ASSERT_TRUE(WaitUntil([&] { return runs.load() == 1; }, 500));

    m_ui.ArmTimer(42, 1);  // the frame has no such timer
    EXPECT_FALSE(m_ui.TimerArmed(42));
}

TEST_F(UserInterfaceTest, MessagesAndScriptedAnswers)
{
    // One answer is scripted, so the second question already falls back to the default, which is
    // no until it is changed.
    m_ui.ScriptAnswers({true});
    EXPECT_TRUE(m_ui.AskYesNo("Save changes?"));
    EXPECT_FALSE(m_ui.AskYesNo("Again?"));  // default answer
    m_ui.SetDefaultAnswer(true);
    EXPECT_TRUE(m_ui.AskYesNo("Third?"));
    m_ui.MessageBox("cannot read cdb file.");
    EXPECT_EQ(m_ui.Messages(), QStringList{"cannot read cdb file."});
    EXPECT_EQ(m_ui.Questions().size(), 3);
    EXPECT_TRUE(m_err.endsWith("cannot read cdb file.\n"));
}

// A session that prints for days keeps a bounded text per tab (its latest whole lines) and a
// bounded list of messages, while the stream still gets every line once.
TEST_F(UserInterfaceTest, TabsAndMessagesKeepOnlyTheirLatest)
{
    const QString line = QStringLiteral(">Stop at 0012 main.c:14 after a step of the soak\n");
    // The number put before each line is not counted here, so the total is somewhat more than
    // three times the limit.
    const qsizetype lines = 3 * CUserInterfaceCore::kTabTail / line.size();
    for (qsizetype i = 0; i < lines; ++i) {
        m_ui.AppendDebug(QString::number(i) + line);
    }
    const QString kept = m_ui.TabText(IUserInterface::TabDebug);
    EXPECT_LE(kept.size(), CUserInterfaceCore::kTabTail + CUserInterfaceCore::kTabTail / 4);
    EXPECT_GT(kept.size(), CUserInterfaceCore::kTabTail / 2);
    EXPECT_TRUE(kept.endsWith(QString::number(lines - 1) + line));
    // The text before the first '>' is the number of the first kept line. A cut inside a line's
    // text would put other characters there, the conversion would give 0 and the comparison below
    // would fail.
    const qsizetype first = kept.section(u'>', 0, 0).toLongLong();
    EXPECT_TRUE(kept.startsWith(QString::number(first) + line));  // a whole line
    EXPECT_EQ(m_out.count(line), lines);

    for (int i = 0; i < 5000; ++i) {
        m_ui.MessageBox(QStringLiteral("message %1").arg(i));
    }
    const QStringList messages = m_ui.Messages();
    // Five times as many messages as the limit were shown; the oldest are dropped and the newest
    // stays last.
    EXPECT_LE(messages.size(), 1000);
    EXPECT_EQ(messages.last(), "message 4999");
}

}  // namespace
