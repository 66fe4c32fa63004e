// Brisolt's window as a user drives it: the whole composition (shell, frame, editor, project
// tree) on a copy of the sample workspace, with the real SDCC build behind it.
#include "WindowFixture.h"
#include "ide/CBrisoltApp.h"
#include "ide/CommandIds.h"
#include "debug/CDebugger.h"
#include "debug/CDebuggerState.h"
#include "ide/gui/CBrisoltWindow.h"
#include "ide/gui/debug/CHardwareConfigurationSheet.h"
#include "ide/gui/editor/CDocumentArea.h"
#include "ide/gui/editor/CSourceEditor.h"
#include "ide/gui/frame/CMainFrame.h"
#include "ide/gui/frame/COutputPane.h"
#include "ide/gui/frame/CQtUserInterface.h"

#include <QDir>
#include <QDockWidget>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <memory>

namespace {

using BrisoltWindowTest = KorvanTest::WindowFixture;
using KorvanTest::LineOf;
using KorvanTest::ReadAll;

// Opened from the recent list, edited in the editor, saved and built: the image appears and the
// file on disk holds the edit.
TEST_F(BrisoltWindowTest, RecentWorkspaceEditSaveAndBuild)
{
    window->Start({Workspace()});
    CBrisoltApp& app = window->App();
    ASSERT_TRUE(app.Workspace().IsOpen());
    // Closing the workspace first makes the reopening below the work of the recent list, where it
    // is entry 0.
    app.Commands().Execute(CommandId::CloseWorkspace);
    ASSERT_FALSE(app.Workspace().IsOpen());

    app.Commands().Execute(CommandId::RecentWorkspace0);
    ASSERT_TRUE(app.Workspace().IsOpen());
    EXPECT_EQ(app.Workspace().Main().m_directory, m_project);

    CSourceEditor* editor = OpenSource();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    // The caret goes to the very start so that the typed comment becomes the first line, which the
    // startsWith check on the saved file relies on.
    editor->setCursorPosition(0, 0);
    QTest::keyClicks(editor, "/* edited in the window */");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(editor->isModified());
    app.Commands().Execute(CommandId::FileSave);
    EXPECT_FALSE(editor->isModified());
    EXPECT_TRUE(ReadAll(Source()).startsWith("/* edited in the window */"));

    // An image left from before would satisfy the check below, so it is removed; its presence then
    // shows that this build wrote it.
    QFile::remove(app.Workspace().Main().HexPath());
    BuildWith(CommandId::Build);
    EXPECT_TRUE(QFile::exists(app.Workspace().Main().HexPath()))
        << window->Ui().TabText(IUserInterface::TabBuild).toStdString();
}

// A compiler error in the BUILD tab, double-clicked, opens the file with the caret on its line.
TEST_F(BrisoltWindowTest, DoubleClickOnADiagnosticGoesToItsLine)
{
    const int brokenLine = BreakSource();
    window->Start({Workspace()});
    BuildWith(CommandId::Build);

    QPlainTextEdit* build = window->Frame().OutputPane()->TabText(IUserInterface::TabBuild);
    QTextBlock diagnostic;
    for (QTextBlock b = build->document()->begin(); b.isValid(); b = b.next()) {
        if (b.text().contains("main.c") && b.text().contains(QString::number(brokenLine + 1))) {
            diagnostic = b;
            break;
        }
    }
    ASSERT_TRUE(diagnostic.isValid()) << build->toPlainText().toStdString();
    EXPECT_FALSE(window->Documents().DocumentOpen());

    QTextCursor cursor(diagnostic);
    build->setTextCursor(cursor);
    build->ensureCursorVisible();
    const QPoint at = build->cursorRect(cursor).center();
    QTest::mouseDClick(build->viewport(), Qt::LeftButton, Qt::NoModifier, at);

    EXPECT_EQ(QDir::cleanPath(window->Documents().ActiveDocument()), QDir::cleanPath(Source()));
    EXPECT_EQ(window->Documents().ActiveLine(), brokenLine);
}

// A click in the editor's symbol margin sets a breakpoint that the workspace file keeps; a second
// click removes it.
TEST_F(BrisoltWindowTest, MarginClickTogglesABreakpointKeptInTheWorkspaceFile)
{
    window->Start({Workspace()});
    CSourceEditor* editor = OpenSource();
    ASSERT_NE(editor, nullptr);
    // Not put_hex(total): the shipped workspace has its breakpoint there.
    const int line = LineOf(Source(), "P1 = (unsigned char)total;");
    ASSERT_GT(line, 0);
    window->Frame().show();
    editor->ensureLineVisible(line);
    QTest::qWait(50);

    const long position = editor->positionFromLineIndex(line, 0);
    const int y = static_cast<int>(
                      editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, position)) +
                  editor->textHeight(line) / 2;
    const auto clickMargin = [&] {
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(4, y));
    };
    const QByteArray entry =
        (QFileInfo(Source()).fileName() + ":" + QString::number(line + 1)).toUtf8();

    const int shipped = LineOf(Source(), "put_hex(total);");
    clickMargin();
    EXPECT_EQ(editor->BreakpointLines(), (QList<int>{shipped, line}));
    window->App().Commands().Execute(CommandId::SaveWorkspace);
    EXPECT_TRUE(ReadAll(Workspace()).contains(entry)) << ReadAll(Workspace()).toStdString();

    clickMargin();
    EXPECT_EQ(editor->BreakpointLines(), QList<int>{shipped});
    window->App().Commands().Execute(CommandId::SaveWorkspace);
    EXPECT_FALSE(ReadAll(Workspace()).contains(entry));
}

// Closing keeps the layout: the next window starts with the docks where the user left them.
TEST_F(BrisoltWindowTest, TheNextWindowRestoresTheLayout)
{
    window->Start({Workspace()});
    CMainFrame& frame = window->Frame();
    // One dock is hidden and another moved, so both visibility and position have to be restored.
    frame.Dock(CMainFrame::DockWatch)->hide();
    frame.addDockWidget(Qt::TopDockWidgetArea, frame.Dock(CMainFrame::DockOutput));
    ASSERT_TRUE(frame.close());
    // The first window is gone before the second is built, so the layout can only reach it through
    // what was stored.
    window.reset();

    MakeWindow();
    window->Start({});
    CMainFrame& next = window->Frame();
    EXPECT_FALSE(next.Dock(CMainFrame::DockWatch)->isVisible());
    // The untouched dock is the control: isVisible() is also false for docks of a hidden window,
    // so this shows that the hidden Watch dock is a restored choice.
    EXPECT_TRUE(next.Dock(CMainFrame::DockMemory)->isVisible());
    EXPECT_EQ(next.dockWidgetArea(next.Dock(CMainFrame::DockOutput)), Qt::TopDockWidgetArea);
}

// A new user's first session: the sample as shipped, a fresh system directory, Simulator chosen
// in Hardware Configuration, F7 (Build & Run). The session runs on Brisolt's own simulator, the status bar
// says the target is simulated, and no simulator outlives the window.
TEST_F(BrisoltWindowTest, F7BuildsAndRunsToTheSamplesBreakpointOnTheSimulatorChosen)
{
    const QString tmp = m_dir.path() + "/tmp";
    ASSERT_TRUE(QDir().mkpath(tmp));
    const KorvanTest::ScopedEnv tmpdir("TMPDIR", tmp.toUtf8());
    window->Start({Workspace()});
    QApplication::setActiveWindow(&window->Frame());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->Frame()));
    CBrisoltApp& app = window->App();
    {
        CHardwareConfigurationSheet sheet(app.Settings(), app.Workspace(), window->Ui());
        auto* ports = sheet.findChild<QComboBox*>(QStringLiteral("hwPort"));
        ASSERT_NE(ports, nullptr);
        ASSERT_GE(ports->findText("Simulator"), 0);
        ports->setCurrentIndex(ports->findText("Simulator"));
        QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("hardwareOk")),
                          Qt::LeftButton);
    }
    EXPECT_EQ(app.Settings().m_COM, "Simulator");

    // F7 is Build & Run: the build, then the program runs to the workspace's breakpoint.
    QTest::keyClick(&window->Frame(), Qt::Key_F7);
    CDebugger& debugger = app.Debugger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->Ui().DebugStatus() == CDebuggerState::kStatusStop &&
                   debugger.State().Idle();
        },
        KorvanTest::kBuildWaitMs))
        << window->Ui().TabText(IUserInterface::TabBuild).toStdString()
        << window->Ui().TabText(IUserInterface::TabDebug).toStdString();
    EXPECT_TRUE(QFileInfo::exists(m_project + "demo.hex"));
    EXPECT_EQ(debugger.State().ExecutionLocation().lineIndex + 1, 44);  // put_hex(total);
    EXPECT_TRUE(window->Ui().TabText(IUserInterface::TabDebug).contains("Target: simulated Rariro52"));
    window->Frame().RefreshCommandStates();
    auto* pane = window->Frame().findChild<QLabel*>(QStringLiteral("TargetPane"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text(), "Simulated target");
    EXPECT_FALSE(KorvanTest::SimulatorsUnder(tmp).isEmpty());  // the session's own, while it runs

    window.reset();
    EXPECT_EQ(KorvanTest::SimulatorsUnder(tmp), QList<int>{});
}

}  // namespace
