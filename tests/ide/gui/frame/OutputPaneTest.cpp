// The output pane and the other surfaces of the Qt user interface: what the core decides is
// what the widgets show, from any thread, cheaply and in order.
#include "TestEnvironment.h"
#include "ide/gui/frame/COutputPane.h"
#include "ide/gui/frame/CQtUserInterface.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Connects a CQtUserInterface to an output pane, two labels and a bare window, without the main
// frame. Tests call the interface as the core would and read the result from the widgets. Calls
// made on the test's own thread can mostly be checked at once, while those from a worker need this
// thread to process events, which WaitUntil gives them time for.
class OutputPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui.SetOutputPane(&pane);
        ui.SetStatusPanes(&status, &line);
        ui.SetMainWindow(&window);
        pane.resize(600, 300);
    }

    // Reads the text back from the widget, so a check covers what the user would see and not what
    // the interface has stored.
    QString Shown(int tab) const { return pane.TabText(tab)->toPlainText(); }

    CQtUserInterface ui;
    COutputPane pane;
    QLabel status;
    QLabel line;
    QWidget window;
};

TEST_F(OutputPaneTest, HasTheFiveTabsWithTheirTitles)
{
    ASSERT_EQ(pane.Tabs()->count(), 5);
    const QStringList titles = {"   BUILD   ", "   DEBUG   ", "  Find in Files 1  ",
                                "  Find in Files 2  ", "  Find in Files 3  "};
    for (int tab = 0; tab < 5; ++tab) {
        EXPECT_EQ(pane.Tabs()->tabText(tab), titles[tab]);
        EXPECT_TRUE(pane.TabText(tab)->isReadOnly());
    }
}

TEST_F(OutputPaneTest, OutputSwitchesTabsUnlessAMacroRuns)
{
    ui.AppendDebug("stop\n");
    EXPECT_EQ(pane.CurrentTab(), 1);
    ui.AppendBuild("compiling\n");
    EXPECT_EQ(pane.CurrentTab(), 0);

    ui.SetMacroRunning(true);
    ui.AppendDebug("quiet\n");
    // While the macro runs, the text still goes into the debug tab, as the next check shows; only
    // the switch to that tab is held back.
    EXPECT_EQ(pane.CurrentTab(), 0);
    EXPECT_EQ(Shown(1), "stop\nquiet\n");

    ui.SetMacroRunning(false);
    ui.NextFindTab();
    ui.NextFindTab();
    // The find tabs follow BUILD and DEBUG, so find tab n is tab n + 2. Two steps from the first
    // one lead to find tab 2, which is tab 4.
    EXPECT_EQ(pane.CurrentTab(), 4);
    ui.AppendFind("hit\n");
    EXPECT_EQ(Shown(4), "hit\n");
}

TEST_F(OutputPaneTest, ATabTheUserPicksIsTheCurrentOneForTheCore)
{
    ui.AppendFind("first search\n");
    pane.show();
    QTabBar* bar = pane.Tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    EXPECT_EQ(pane.CurrentTab(), 3);
    EXPECT_EQ(ui.CurrentTab(), 3);
    ui.ActiveText();
    // Tab 3 is the second find tab, and 3 - 2 gives the index 1.
    EXPECT_EQ(ui.CurrentFindTab(), 1);  // the next search goes to the tab the user looks at
    ui.AppendFind("second search\n");
    EXPECT_EQ(Shown(3), "second search\n");
}

TEST_F(OutputPaneTest, TextFromAWorkerArrivesInOrderAndIsOnlyEverAppended)
{
    // The document only grows at its end: nothing shown is re-set or removed while streaming.
    QTextDocument* document = pane.TabText(0)->document();
    bool onlyAppended = true;
    QObject::connect(document, &QTextDocument::contentsChange,
                     [&](int position, int removed, int added) {
                         // A document counts one closing separator beyond its text, so an
                         // insertion at the end satisfies position + added = characterCount() - 1.
                         // Adding "ab\n" to an empty document gives 0 + 3 on the left and 4 - 1 on
                         // the right.
                         if (removed != 0 || position + added != document->characterCount() - 1) {
                             onlyAppended = false;
                         }
                     });
    QString expected;
    for (int i = 0; i < 3000; ++i) {
        expected += QStringLiteral("line %1 of a long build\n").arg(i);
    }
    std::thread worker([this] {
        for (int i = 0; i < 3000; ++i) {
            // The worker sends "\r\n" while the expected text has "\n" alone, so the carriage
            // returns must not reach the document.
            ui.AppendBuild(QStringLiteral("line %1 of a long build\r\n").arg(i));
        }
    });
    // Joining before any events are processed works because AppendBuild does not wait for this
    // thread. The text is then brought in during WaitUntil.
    worker.join();
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return Shown(0) == expected; }));
    EXPECT_TRUE(onlyAppended);
    // Each of the 3000 line ends opens a new block, and the empty one after the last makes 3001.
    EXPECT_EQ(pane.TabText(0)->document()->blockCount(), 3001);
}

TEST_F(OutputPaneTest, AClearBetweenWorkerAppendsIsShownWhereItHappened)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ui.AppendDebug("old session\n");
        ui.ClearDebug();
        ui.AppendDebug(">Start\n");
        ui.SetDebugStatus("RUN");
        ui.SetLinePane("Ln 12");
        // Blocks until the user-interface thread has set it.
        ui.HandOver(IUserInterface::HandOverTitle, "KORVAN - Debugging");
        done = true;
    });
    // Joined only once the hand-over is through: the blocked worker needs this thread's events.
    const bool finished = KorvanTest::WaitUntil([&] { return done.load(); });
    // The join comes before the assertion because a failed ASSERT leaves the function, and
    // destroying a thread that is still joinable ends the program.
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(Shown(1), ">Start\n");
    EXPECT_EQ(status.text(), "RUN");
    EXPECT_EQ(line.text(), "Ln 12");
    EXPECT_EQ(window.windowTitle(), "KORVAN - Debugging");
}

TEST_F(OutputPaneTest, DoubleClickOrEnterHandsTheLineToTheHandlers)
{
    std::vector<std::pair<int, QString>> seen;
    // Handlers are asked in the order they were added until one returns true. This one declines
    // tab 0, so BUILD lines go on to the second handler.
    pane.AddLineHandler([](int tab, const QString&) { return tab != 0; });  // not for BUILD
    pane.AddLineHandler([&](int tab, const QString& text) {
        seen.emplace_back(tab, text);
        return true;
    });
    ui.AppendBuild("compiling main.c\nmain.c:7: error: syntax error\nlinking\n");
    pane.show();
    QPlainTextEdit* text = pane.TabText(0);
    // Blocks count from 0, so block 1 is the second line, the one with the error.
    const QTextBlock diagnostic = text->document()->findBlockByNumber(1);
    QTextCursor cursor(diagnostic);
    const QPoint at = text->cursorRect(cursor).center() + QPoint(8, 0);
    QTest::mouseDClick(text->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(0, QString("main.c:7: error: syntax error")));

    QTextCursor last(text->document()->findBlockByNumber(2));
    text->setTextCursor(last);
    // Enter takes the line of the caret, which was just moved to block 2, and not the line
    // double-clicked before.
    QTest::keyClick(text, Qt::Key_Return);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].second, "linking");
}

// From the keyboard alone: the arrows move the caret through the lines, whatever was clicked
// before, and Enter hands over the line the caret is on.
TEST_F(OutputPaneTest, TheArrowKeysChooseTheLineThatEnterHandsOver)
{
    QStringList seen;
    pane.AddLineHandler([&](int, const QString& text) {
        seen << text;
        return true;
    });
    ui.AppendFind("a.c(3): one\nb.c(9): two\nc.c(12): three\n");
    ui.Flush();
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    QPlainTextEdit* text = pane.TabText(2);
    EXPECT_TRUE(text->extraSelections().isEmpty());  // nothing shaded without the keyboard
    text->setFocus();
    // Starts from a known place: from the first line, two steps down reach "c.c(12): three", and
    // one step up after that reaches "b.c(9): two".
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Down);
    QTest::keyClick(text, Qt::Key_Down);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClick(text, Qt::Key_Up);
    // Qt has separate codes for the main Return key and the keypad's Enter; both must hand over
    // the line.
    QTest::keyClick(text, Qt::Key_Enter);
    EXPECT_EQ(seen, (QStringList{"c.c(12): three", "b.c(9): two"}));
    // The line Enter would take is marked.
    ASSERT_EQ(text->extraSelections().size(), 1);
    EXPECT_EQ(text->extraSelections().front().cursor.block().text(), "b.c(9): two");
}

TEST_F(OutputPaneTest, AQuestionFromAWorkerWaitsForTheAnswerGivenOnTheUserInterfaceThread)
{
    QStringList asked;
    bool answeredOnUiThread = false;
    ui.SetAnswerer([&](const QString& text, bool question) {
        // The prefix records which call was made, "?" for AskYesNo and "!" for MessageBox.
        // Returning the flag itself answers the question with yes.
        asked << (question ? "?" : "!") + text;
        answeredOnUiThread = QThread::currentThread() == ui.thread();
        return question;
    });
    bool answer = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ui.MessageBox("Cannot open COM1");
        answer = ui.AskYesNo("Child process is running\nClose anyway");
        done = true;
    });
    // Events must be processed before the join: AskYesNo holds the worker until this thread has
    // answered.
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(answer);
    EXPECT_TRUE(answeredOnUiThread);
    EXPECT_EQ(asked, QStringList({"!Cannot open COM1", "?Child process is running\nClose anyway"}));
}

}  // namespace
