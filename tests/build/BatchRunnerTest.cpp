/*
 * Checks how the batch runner reports a batch from start to end, using real batch files in a
 * temporary directory and a headless user interface. The fixture records callbacks as text events,
 * with the window title at the start and end, so a test can compare the order of events with one
 * list. Tests start a batch, pump the event loop until the runner is idle, and only then read the
 * full event list.
 */
#include "TestEnvironment.h"
#include "build/CBatchRunner.h"
#include "seam/CHeadlessUi.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

class BatchRunner : public testing::Test {
protected:
    BatchRunner()
    {
        // Empty sinks take the interface's own output and errors; the title handed over here is
        // the one that must be back when a batch ends.
        m_ui.SetOutputSink([](const QString&) {});
        m_ui.SetErrorSink([](const QString&) {});
        m_ui.HandOver(IUserInterface::HandOverTitle, "KORVAN - demo");
        m_runner.SetCallbacks(
            {[this](const QString& path) { Note("started " + path + " | " + m_ui.Title()); },
             [this](const QString& text) { Note("output " + text); },
             [this](const QString& path) { OnEnded(path); },
             {}});
    }

    QString Batch(const QString& name, const QByteArray& text)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(KorvanTest::WriteFile(path, text));
        return path;
    }
    void Note(const QString& event)
    {
        // Adding and reading both hold m_mutex, so an event may arrive from another thread while
        // the test takes its copy.
        std::lock_guard lock(m_mutex);
        m_events << event;
    }
    QStringList Events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    bool WaitIdle()
    {
        return KorvanTest::WaitUntil([this] { return !m_runner.IsRunning(); }, 20000);
    }

    // Virtual so that a derived fixture can act inside the end callback, where the runner still
    // counts as running.
    virtual void OnEnded(const QString& path) { Note("ended " + path + " | " + m_ui.Title()); }

    QTemporaryDir m_dir;
    CHeadlessUi m_ui;
    std::mutex m_mutex;
    QStringList m_events;
    // Declared last, so it is destroyed first, while the interface, the mutex and the event list
    // its callbacks use still exist.
    CBatchRunner m_runner{m_ui};
};

TEST_F(BatchRunner, ReportsStartOutputAndEndWithTheStepInTheTitle)
{
    const QString path = Batch("comp.bat", "@/bin/echo hello\r\n");
    ASSERT_TRUE(m_runner.Start(path));
    ASSERT_TRUE(WaitIdle());
    // The step title is already set when the start is reported, and the old title is already back
    // when the end is reported.
    EXPECT_EQ(Events(), (QStringList{"started " + path + " | KORVAN - Compile", "output hello\n",
                                     "ended " + path + " | KORVAN - demo"}));
    EXPECT_EQ(m_ui.Title(), "KORVAN - demo");
}

TEST_F(BatchRunner, ABatchThatCannotBeReadIsNotStarted)
{
    const QString path = m_dir.filePath("link.bat");
    EXPECT_FALSE(m_runner.Start(path));
    // The failure arrives as output alone, with no start or end event around it.
    EXPECT_EQ(Events(), QStringList{"output Unable to start " + path + "\n"});
    EXPECT_FALSE(m_runner.IsRunning());
}

TEST_F(BatchRunner, ASecondStartWhileRunningWaitsItsTurn)
{
    // The sleep keeps the first batch running while the second start is requested.
    const QString first = Batch("comp.bat", "@/bin/sleep 0.3\r\n@/bin/echo first\r\n");
    const QString second = Batch("link.bat", "@/bin/echo second\r\n");
    ASSERT_TRUE(m_runner.Start(first));
    ASSERT_TRUE(m_runner.Start(second));
    EXPECT_EQ(m_ui.Messages(), QStringList{CBatchRunner::kNotCompleted});
    ASSERT_TRUE(WaitIdle());
    const QStringList events = Events();
    // Three events per batch: started, output, ended. The second batch may start only after the
    // first has ended, so its start is event 3.
    ASSERT_EQ(events.size(), 6);
    EXPECT_EQ(events[1], "output first\n");
    EXPECT_TRUE(events[2].startsWith("ended " + first));
    EXPECT_TRUE(events[3].startsWith("started " + second));
}

class BatchRunnerChain : public BatchRunner {
protected:
    void OnEnded(const QString& path) override
    {
        // The end handling of a step: still running for everyone else, and free to start the
        // next step without being told the last one is not completed.
        Note(QStringLiteral("running %1").arg(m_runner.IsRunning()));
        // Only comp.bat starts a successor; without this test link.bat would start itself again
        // each time it ended.
        if (path.endsWith("comp.bat")) {
            m_runner.Start(m_dir.filePath("link.bat"));
        }
        BatchRunner::OnEnded(path);
    }
};

TEST_F(BatchRunnerChain, EndHandlingCountsAsRunningAndMayStartTheNextStep)
{
    Batch("link.bat", "@/bin/echo linked\r\n");
    ASSERT_TRUE(m_runner.Start(Batch("comp.bat", "@/bin/echo compiled\r\n")));
    ASSERT_TRUE(WaitIdle());
    const QStringList events = Events();
    // One per step: the runner reports itself as running in the end handling of comp.bat and again
    // in that of link.bat.
    EXPECT_EQ(events.count("running 1"), 2) << events.join(" / ").toStdString();
    EXPECT_TRUE(events.contains("output linked\n"));
    EXPECT_EQ(m_ui.Messages(), QStringList{});
}

TEST_F(BatchRunner, CancelEndsALongBatch)
{
    ASSERT_TRUE(m_runner.Start(Batch("comp.bat", "@/bin/sleep 30\r\n@/bin/echo never\r\n")));
    QElapsedTimer timer;
    timer.start();
    // A condition that never holds makes this a 200 ms pause that still processes events, giving
    // the batch time to get into its sleep.
    KorvanTest::WaitUntil([] { return false; }, 200);
    m_runner.Cancel();
    ASSERT_TRUE(WaitIdle());
    // Far below the 30 seconds of the sleep, so the batch must have been cut off and not waited
    // for.
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_FALSE(Events().contains("output never\n"));
}

TEST(BatchRunnerTitle, NamesTheStep)
{
    EXPECT_EQ(CBatchRunner::TitleFor("/p/comp.bat"), "KORVAN - Compile");
    EXPECT_EQ(CBatchRunner::TitleFor("/p/link.bat"), "KORVAN - Link");
    EXPECT_EQ(CBatchRunner::TitleFor("/p/libcomp.bat"), "KORVAN - Make Lib");
    EXPECT_EQ(CBatchRunner::TitleFor("/p/other.bat"), "KORVAN - /p/other.bat");
}

}  // namespace
