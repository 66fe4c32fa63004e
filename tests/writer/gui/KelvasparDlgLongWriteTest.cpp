// A 60 KiB write on a line with a real line's timing: the dialog stays responsive, shows the
// worker's progress, refuses a second operation and stops on Stop.
#include "KelvasparDlgFixture.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <set>

namespace {

constexpr int kImageBytes = 60 * 1024;

class KelvasparDlgLongWriteTest : public KelvasparDlgTest {
protected:
    KelvasparDlgLongWriteTest() : KelvasparDlgTest(Device("ZENVA2.0", 115200))
    {
        Combo("1079")->setCurrentIndex(1);
        m_bytes = Pattern(kImageBytes, 5);
        m_nextFile = HexFile("big.hex", 0, m_bytes);
        Click("1001");
    }
    bool WriteRunningPastFirstFrames()
    {
        return KorvanTest::WaitUntil([this] { return m_app.State().progress > 20; }, 20000);
    }

    std::vector<std::uint8_t> m_bytes;
};

TEST_F(KelvasparDlgLongWriteTest, TheDialogAnswersAndShowsProgressWhileTheWriteRuns)
{
    ASSERT_TRUE(Edit("1008")->text().endsWith("big.hex"));
    std::set<int> progress;
    std::set<QString> statuses;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        progress.insert(Progress());
        statuses.insert(Status());
    });
    watch.start();

    // Key presses posted to the hex view while the write runs: each must be handled soon after
    // it was posted, which a user-interface thread waiting on the worker or the line cannot do.
    CHexView* view = m_dlg->HexView();
    view->SetCursorOffset(0);
    QElapsedTimer clock;
    qint64 worstDelay = 0;
    int handled = 0;
    QObject::connect(view, &CHexView::cursorMoved, [&] {
        worstDelay = std::max(worstDelay, clock.elapsed());
        ++handled;
    });

    QElapsedTimer writeClock;
    writeClock.start();
    Click("1040");
    ASSERT_TRUE(m_app.State().busy);
    for (int i = 0; i < 20 && m_app.State().busy; ++i) {
        clock.restart();
        QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, {}));
        QTest::qWait(100);
    }
    const int posted = handled;

    // Operations are refused while the write runs; the other controls are not.
    Click("1039");
    Click("1042");
    Click("1080");
    EXPECT_TRUE(m_shown.isEmpty());
    ASSERT_TRUE(WaitIdle(120000));
    const qint64 writeMs = writeClock.elapsed();
    EXPECT_EQ(Status(), "Write code success !") << "a refused click reached the worker";
    EXPECT_GE(posted, 10);
    // A thread that waits on the worker holds a key for most of the write; a loaded machine may
    // delay one for a moment, so the bound is a share of the write's own time, not a fixed one.
    EXPECT_LT(worstDelay, writeMs / 3) << "the user-interface thread was held for " << worstDelay
                                       << " ms of a " << writeMs << " ms write";

    // Timer 1 showed the frames going out and the bar moving.
    int framesShown = 0;
    for (const QString& status : statuses) {
        framesShown += status.startsWith("WRITE FLASH : Address[0x") ? 1 : 0;
    }
    EXPECT_GE(framesShown, 5);
    EXPECT_GE(progress.size(), 5u);
    EXPECT_EQ(Progress(), 0);

    m_sim.Stop();
    EXPECT_EQ(m_sim.Chip().Peek(kImageBytes - 1), m_bytes.back());
}

TEST_F(KelvasparDlgLongWriteTest, StopEndsTheWriteBeforeItsNextFrame)
{
    Click("1040");
    ASSERT_TRUE(WriteRunningPastFirstFrames());
    Click("1053");
    ASSERT_TRUE(WaitIdle(20000));
    EXPECT_NE(Status(), "Write code success !");
    EXPECT_EQ(Progress(), 0);
    EXPECT_FALSE(m_port.IsOpen());

    m_sim.Stop();
    EXPECT_EQ(m_sim.Chip().Peek(0), m_bytes[0]);
    EXPECT_EQ(m_sim.Chip().Peek(kImageBytes - 1), 0xFF) << "the write went on after Stop";
}

}  // namespace
