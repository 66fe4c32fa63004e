// Flows of the whole window as a user goes through them with keys and clicks: the editor font
// chosen in Edit > Option, a diagnostic chosen in the BUILD tab from the keyboard, the status
// bar's key indicators. With
// KORVAN_SCREENSHOT_DIR set, the window after the Option OK is saved as editor_after_option.png.
#include "WindowFixture.h"

#include "gui/KeyboardLocks.h"
#include "ide/CommandIds.h"
#include "ide/gui/frame/CMainFrame.h"
#include "ide/gui/frame/COutputPane.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>

namespace {

using KorvanTest::LineOf;
using KorvanTest::ReadAll;

class UserFlows : public KorvanTest::WindowFixture {};

TEST_F(UserFlows, TheFontChosenInOptionIsDrawnInTheOpenSource)
{
    window->Start({Workspace()});
    CSourceEditor* editor = OpenSource();
    ASSERT_NE(editor, nullptr);
    window->Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->Frame()));
    const int before = editor->textHeight(0);

    bool accepted = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* height = dialog->findChild<QSpinBox*>(QStringLiteral("fontHeight"));
        ASSERT_NE(height, nullptr);
        height->selectAll();
        QTest::keyClicks(height, "20");
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        accepted = !dialog->isVisible();
    });
    window->App().Commands().Execute(CommandId::EditorOption);
    ASSERT_TRUE(accepted);
    QApplication::processEvents();
    EXPECT_GE(editor->textHeight(0), 20) << "was " << before;
    EXPECT_LE(editor->textHeight(0), 32);
    // The line numbers follow the text's size.
    EXPECT_GE(editor->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL), 20);

    if (const QString directory = qEnvironmentVariable("KORVAN_SCREENSHOT_DIR");
        !directory.isEmpty()) {
        QDir().mkpath(directory);
        EXPECT_TRUE(window->Frame().grab().save(directory + "/editor_after_option.png"));
    }
}

// A compiler error in the BUILD tab, reached with Alt+Q and the arrow keys: Enter opens the file
// at the diagnostic's line, wherever the mouse last clicked.
TEST_F(UserFlows, ADiagnosticChosenWithTheKeyboardOpensAtItsLine)
{
    const int brokenLine = BreakSource();
    window->Start({Workspace()});
    ShowActive();
    BuildWith(CommandId::Build);

    QPlainTextEdit* build = window->Frame().OutputPane()->TabText(IUserInterface::TabBuild);
    int diagnostic = -1;
    for (QTextBlock b = build->document()->begin(); b.isValid(); b = b.next()) {
        if (b.text().contains("main.c") && b.text().contains(QString::number(brokenLine + 1))) {
            diagnostic = b.blockNumber();
            break;
        }
    }
    ASSERT_GT(diagnostic, 0) << build->toPlainText().toStdString();
    // The missing main.asm follows from the error above it: said in BUILD, in no message box.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    const QString tab = build->toPlainText();
    EXPECT_GT(tab.indexOf("cannot be compiled."), tab.indexOf("undeclared_name"));
    EXPECT_TRUE(tab.contains("\nnot found main source\n")) << tab.toStdString();
    // The mouse was last on the first line.
    QTest::mouseClick(build->viewport(), Qt::LeftButton, {}, QPoint(4, 4));

    QTest::keyClick(&window->Frame(), Qt::Key_Q, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return build->hasFocus(); }));
    QTest::keyClick(build, Qt::Key_Home, Qt::ControlModifier);
    for (int line = 0; line < diagnostic; ++line) {
        QTest::keyClick(build, Qt::Key_Down);
    }
    EXPECT_EQ(build->textCursor().blockNumber(), diagnostic);
    QTest::keyClick(build, Qt::Key_Return);
    EXPECT_EQ(QDir::cleanPath(window->Documents().ActiveDocument()), QDir::cleanPath(Source()));
    EXPECT_EQ(window->Documents().ActiveLine(), brokenLine);
}

// Insert switches the editor to overtype and back, and OVR follows; under X11 the lock keys'
// states are read from the server.
TEST_F(UserFlows, OvrLightsWhileInsertHasSwitchedToOvertype)
{
    window->Start({Workspace()});
    CSourceEditor* editor = OpenSource();
    ASSERT_NE(editor, nullptr);
    window->Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->Frame()));
    auto* ovr = window->Frame().findChild<QLabel*>(QStringLiteral("StatusOvr"));
    ASSERT_NE(ovr, nullptr);
    EXPECT_FALSE(ovr->isEnabled());
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Insert);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ovr->isEnabled(); }));
    // Typing now replaces the character under the caret.
    editor->setCursorPosition(0, 0);
    const QString before = editor->text(0);
    QTest::keyClicks(editor, "#");
    EXPECT_EQ(editor->text(0), "#" + before.mid(1));
    QTest::keyClick(editor, Qt::Key_Insert);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ovr->isEnabled(); }));
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        EXPECT_TRUE(ReadLockKeyStates().has_value());
    }
}

// Restored to a small window and maximised again, the docks take their share of the window back
// instead of keeping the small window's pixels and clipping their grids.
TEST_F(UserFlows, TheDocksKeepTheirShareWhenTheWindowShrinksAndGrowsAgain)
{
    window->Start({Workspace()});
    CMainFrame& frame = window->Frame();
    frame.showNormal();
    frame.resize(1200, 760);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.DocksFollowResizes(); }));
    const auto settle = [&](QSize size) {
        frame.resize(size);
        QTest::qWait(50);
        frame.RefreshCommandStates();  // the refresh tick that notes the shares
    };
    settle({1200, 760});
    const int sfr = frame.Dock(CMainFrame::DockSfr)->width();
    const int memory = frame.Dock(CMainFrame::DockMemory)->width();
    const int output = frame.Dock(CMainFrame::DockOutput)->height();
    settle({640, 420});
    EXPECT_LT(frame.Dock(CMainFrame::DockSfr)->width(), sfr);
    settle({1200, 760});
    EXPECT_NEAR(frame.Dock(CMainFrame::DockSfr)->width(), sfr, sfr / 8);
    EXPECT_NEAR(frame.Dock(CMainFrame::DockMemory)->width(), memory, memory / 8);
    EXPECT_NEAR(frame.Dock(CMainFrame::DockOutput)->height(), output, output / 8);
}

// After a build the errors are marked beside their lines, F4 and Shift+F4 walk them (the BUILD
// tab's caret with them), and the status bar says how the build ended; the next build's start
// removes the marks.
TEST_F(UserFlows, BuildErrorsAreMarkedInTheMarginAndWalkedWithF4)
{
    const QByteArray good = ReadAll(Source());
    const int brokenLine = BreakSource();
    window->Start({Workspace()});
    CSourceEditor* editor = OpenSource();
    ASSERT_NE(editor, nullptr);
    ShowActive();
    // Ctrl+F7, as the user builds.
    const auto buildWithKey = [&] {
        QTest::keyClick(&window->Frame(), Qt::Key_F7, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->App().BuildState().Value() == 0; },
                                    KorvanTest::kBuildWaitMs));
        window->Frame().RefreshCommandStates();  // the frame's next tick
    };
    buildWithKey();

    // SDCC reports the line and its consequence on the next.
    const QList<int> errors = editor->BuildErrorLines();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.front(), brokenLine);
    EXPECT_TRUE(window->Frame().statusBar()->currentMessage().startsWith(
        QStringLiteral("Build failed: %1 error(s)").arg(errors.size())))
        << window->Frame().statusBar()->currentMessage().toStdString();

    QPlainTextEdit* build = window->Frame().OutputPane()->TabText(IUserInterface::TabBuild);
    build->moveCursor(QTextCursor::Start);
    QTest::keyClick(&window->Frame(), Qt::Key_F4);
    EXPECT_EQ(window->Documents().ActiveLine(), brokenLine);
    EXPECT_TRUE(build->textCursor().block().text().contains("undeclared_name"));
    for (int k = 1; k < errors.size(); ++k) {
        QTest::keyClick(&window->Frame(), Qt::Key_F4);
        EXPECT_EQ(window->Documents().ActiveLine(), errors[k]);
    }
    QTest::keyClick(&window->Frame(), Qt::Key_F4);  // round to the first
    EXPECT_EQ(window->Documents().ActiveLine(), brokenLine);
    QTest::keyClick(&window->Frame(), Qt::Key_F4, Qt::ShiftModifier);  // and back to the last
    EXPECT_EQ(window->Documents().ActiveLine(), errors.back());

    // Mended and built again: no marks, and the status bar says so.
    editor->selectAll();
    editor->removeSelectedText();
    editor->insert(QString::fromUtf8(good));
    // Built as a macro does, through the command map: the frame learns of it on its next tick
    // even when the build began and ended in between.
    BuildWith(CommandId::Build);  // saves the document first
    window->Frame().RefreshCommandStates();
    EXPECT_TRUE(editor->BuildErrorLines().isEmpty());
    EXPECT_TRUE(window->Frame().statusBar()->currentMessage().startsWith("Build finished: 0 error"))
        << window->Frame().statusBar()->currentMessage().toStdString();
}

}  // namespace
