// Brisolt's window as a user drives it: the whole composition (shell, frame, editor, project
// tree) on a copy of the sample workspace, with the real SDCC build behind it.
#include "TestEnvironment.h"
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

constexpr int kBuildWaitMs = 120000;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// 0-based index of the first line of the file holding the text.
int LineOf(const QString& path, const QByteArray& text)
{
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(text)) {
            return i;
        }
    }
    return -1;
}

class BrisoltWindowTest : public ::testing::Test {
protected:
    BrisoltWindowTest() : m_env("KORVAN_SYSTEM_DIR", (m_dir.path() + "/system/").toUtf8()) {}

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(m_dir.path() + "/system"));
        const QString from = QStringLiteral(KORVAN_SAMPLES "/demo/");
        m_project = m_dir.path() + "/demo/";
        ASSERT_TRUE(QDir().mkpath(m_project));
        for (const QString& name : QDir(from).entryList(QDir::Files)) {
            ASSERT_TRUE(QFile::copy(from + name, m_project + name));
        }
        MakeWindow();
    }

    void MakeWindow()
    {
        window = std::make_unique<CBrisoltWindow>();
        window->Ui().SetAnswerer([this](const QString& text, bool) {
            messages << text;
            return true;
        });
        DocumentDialogs dialogs;
        dialogs.askSaveChanges = [](const QString&) { return DocumentDialogs::SaveAnswer::Save; };
        window->Documents().SetDialogs(dialogs);
    }

    QString Workspace() const { return m_project + "demo.tvp"; }
    QString Source() const { return m_project + "main.c"; }

    CSourceEditor* OpenSource()
    {
        window->Documents().OpenDocument(Source());
        return window->Documents().FindDocument(Source());
    }

    // Runs a build command and waits until the pipeline is idle again.
    void BuildWith(int commandId)
    {
        CBrisoltApp& app = window->App();
        ASSERT_TRUE(app.Commands().IsEnabled(commandId));
        app.Commands().Execute(commandId);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.BuildState().Value() == 0; }, kBuildWaitMs));
        window->Ui().Flush();
    }

    QTemporaryDir m_dir;
    KorvanTest::ScopedEnv m_env;
    QString m_project;
    std::unique_ptr<CBrisoltWindow> window;
    QStringList messages;
};

// Opened from the recent list, edited in the editor, saved and built: the image appears and the
// file on disk holds the edit.
TEST_F(BrisoltWindowTest, RecentWorkspaceEditSaveAndBuild)
{
    window->Start({Workspace()});
    CBrisoltApp& app = window->App();
    ASSERT_TRUE(app.Workspace().IsOpen());
    app.Commands().Execute(CommandId::CloseWorkspace);
    ASSERT_FALSE(app.Workspace().IsOpen());

    app.Commands().Execute(CommandId::RecentWorkspace0);
    ASSERT_TRUE(app.Workspace().IsOpen());
    EXPECT_EQ(app.Workspace().Main().m_directory, m_project);

    CSourceEditor* editor = OpenSource();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->setCursorPosition(0, 0);
    QTest::keyClicks(editor, "/* edited in the window */");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(editor->isModified());
    app.Commands().Execute(CommandId::FileSave);
    EXPECT_FALSE(editor->isModified());
    EXPECT_TRUE(ReadAll(Source()).startsWith("/* edited in the window */"));

    QFile::remove(app.Workspace().Main().HexPath());
    BuildWith(CommandId::Build);
    EXPECT_TRUE(QFile::exists(app.Workspace().Main().HexPath()))
        << window->Ui().TabText(IUserInterface::TabBuild).toStdString();
}

// A compiler error in the BUILD tab, double-clicked, opens the file with the caret on its line.
TEST_F(BrisoltWindowTest, DoubleClickOnADiagnosticGoesToItsLine)
{
    const int brokenLine = LineOf(Source(), "put_hex(total);");
    ASSERT_GT(brokenLine, 0);
    {
        QByteArray text = ReadAll(Source());
        text.replace("put_hex(total);", "put_hex(total) undeclared_name;");
        QFile file(Source());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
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
    frame.Dock(CMainFrame::DockWatch)->hide();
    frame.addDockWidget(Qt::TopDockWidgetArea, frame.Dock(CMainFrame::DockOutput));
    ASSERT_TRUE(frame.close());
    window.reset();

    MakeWindow();
    window->Start({});
    CMainFrame& next = window->Frame();
    EXPECT_FALSE(next.Dock(CMainFrame::DockWatch)->isVisible());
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
        kBuildWaitMs))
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
