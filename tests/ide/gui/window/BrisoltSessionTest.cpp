// A debug session in Brisolt's whole window against rariro-sim, driven by the keys and clicks a
// user gives: a breakpoint set in the margin, F5 to it, F10 over the call, F11 into it, a watch
// added from the editor's selection and edited in the grid, Run to cursor, F6 while running and
// Shift+F5. The editor's execute line and the status pane follow every stop; the docking windows
// show the simulator's values. With KORVAN_SCREENSHOT_DIR set, the stopped window is saved as
// brisolt_session.png there.
#include "TestEnvironment.h"
#include "debug/CDebugger.h"
#include "debug/CDebuggerState.h"
#include "devices/DeviceTable.h"
#include "gui/CHexView.h"
#include "ide/CBrisoltApp.h"
#include "ide/CommandIds.h"
#include "ide/gui/CBrisoltWindow.h"
#include "ide/gui/debug/CDebugGrid.h"
#include "ide/gui/debug/CDebugWindowCommands.h"
#include "ide/gui/debug/CDisassemblyWindow.h"
#include "ide/gui/debug/CMemoryWindow.h"
#include "ide/gui/debug/CRegisterWindow.h"
#include "ide/gui/debug/CSfrWindow.h"
#include "ide/gui/editor/CDocumentArea.h"
#include "ide/gui/editor/CSourceEditor.h"
#include "ide/gui/frame/CMainFrame.h"
#include "ide/gui/frame/CQtUserInterface.h"
#include "link/CCommandSequencer.h"
#include "support/debug/SessionProgram.h"
#include "support/link/SimulatorProcess.h"
#include "workspace/CWorkspace.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

using DebugTest::SessionLine;
using KorvanTest::WaitUntil;

constexpr int kStopWaitMs = 15000;

class BrisoltSessionTest : public ::testing::Test {
protected:
    BrisoltSessionTest() : m_env("KORVAN_SYSTEM_DIR", (m_dir.path() + "/system/").toUtf8()) {}

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(m_dir.path() + "/system"));
        ASSERT_TRUE(m_simulator.Start()) << m_simulator.Output().toStdString();
        window = std::make_unique<CBrisoltWindow>();
        window->Ui().SetAnswerer([this](const QString& text, bool) {
            messages << text;
            return true;
        });
        window->Start({});
        QApplication::setActiveWindow(&window->Frame());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->Frame()));

        CBrisoltApp& app = window->App();
        const QString directory = m_dir.path() + "/";
        ASSERT_EQ(app.Workspace().NewWorkspace("session", directory, false),
                  CWorkspace::CreateResult::Created);
        const QString error = DebugTest::BuildSessionProgram(directory);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        app.Workspace().AddFiles({Source()});
        // The emulator's own memory, clock and reset, as the Hardware Configuration sheet
        // would keep them for the simulated board.
        CSettingsStore& settings = app.Settings();
        settings.m_COM = m_simulator.LinkPath();
        settings.m_BAUDRATE = "57600";
        settings.m_Device = kDo80z520DeviceOption;
        settings.m_CLOCKFINAL = "0100E1C5C7";
        settings.m_EMULROM = settings.m_EMULRAM = "0";
        settings.m_EMULCLOCK = settings.m_EMULRESET = "0";

        window->Documents().OpenDocument(Source());
        editor = window->Documents().FindDocument(Source());
        ASSERT_NE(editor, nullptr);
    }

    void TearDown() override
    {
        window.reset();
        m_simulator.Stop();
    }

    QString Source() const { return m_dir.path() + "/session.c"; }
    CDebugger& Debugger() { return window->App().Debugger(); }

    // A key as the user presses it in the main window (the frame's accelerators).
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&window->Frame(), static_cast<Qt::Key>(key), modifiers);
    }

    // A key of a command that must be live: the frame's actions follow the debugger's state
    // as soon as the status pane shows it, so the key works the moment a stop has ended.
    void PressWhenEnabled(int commandId, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QCoreApplication::processEvents();
        QAction* action = window->Frame().CommandAction(commandId);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isEnabled()) << "command " << commandId;
        Press(key, modifiers);
    }

    void ClickMargin(int lineIndex)
    {
        editor->ensureLineVisible(lineIndex);
        QTest::qWait(20);
        const long position = editor->positionFromLineIndex(lineIndex, 0);
        const int y = static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION,
                                                             0UL, position)) +
                      editor->textHeight(lineIndex) / 2;
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(4, y));
    }

    int StopLine() { return Debugger().State().ExecutionLocation().lineIndex + 1; }

    // Waits for the stop's refresh to end on a line other than `from` (the keys may return
    // before the debugger's worker has taken their commands); the 1-based line, -1 on time-out.
    int WaitForStop(int from = -1)
    {
        const bool stopped = WaitUntil(
            [&] {
                return window->Ui().DebugStatus() == CDebuggerState::kStatusStop &&
                       Debugger().State().Idle() && StopLine() != from;
            },
            kStopWaitMs);
        return stopped ? StopLine() : -1;
    }

    // A stepping or running key of a command; the line the target then stops on.
    int StepWith(int commandId, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Reads the windows queued (a new watch) keep the debugger busy, and a busy debugger
        // ignores the keys as the menus would.
        CCommandSequencer& sequencer = window->App().Sequencer();
        EXPECT_TRUE(WaitUntil([&] {
            return Debugger().State().Idle() && sequencer.CurrentCommand().isEmpty() &&
                   sequencer.QueuedCommands().isEmpty();
        }));
        const int from = StopLine();
        PressWhenEnabled(commandId, key, modifiers);
        return WaitForStop(from);
    }

    // The editor shows the execute line (1-based) and nothing else.
    void ExpectExecuteLine(int line)
    {
        EXPECT_EQ(QDir::cleanPath(window->Documents().ActiveDocument()), QDir::cleanPath(Source()));
        EXPECT_EQ(editor->ExecuteLines(), QList<int>{line - 1});
    }

    QString WatchValue(const QString& name)
    {
        CDebugGrid& grid = window->DebugWindows().Watch().Grid();
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            if (grid.model()->index(row, 0).data().toString() == name) {
                return grid.model()->index(row, 2).data().toString();
            }
        }
        return QStringLiteral("<no row>");
    }

    // What the register, SFR, disassembly and memory windows show: the register texts, the grid
    // cells that are not empty, and the memory rows' bytes.
    QStringList PaneTexts()
    {
        CDebugWindowCommands& windows = window->DebugWindows();
        QStringList texts;
        QTreeWidgetItem* root = windows.Registers().Tree().topLevelItem(0);
        for (int i = 0; root != nullptr && i < root->childCount(); ++i) {
            texts << root->child(i)->text(0);
        }
        for (CDebugGrid* grid : {&windows.Sfr().Grid(), &windows.Disassembly().Grid()}) {
            const QAbstractItemModel* model = grid->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QString cell = model->index(row, column).data().toString();
                    if (!cell.isEmpty()) {
                        texts << cell;
                    }
                }
            }
        }
        for (int row = 0; row < 4; ++row) {
            texts << windows.Memory().HexView().RowText(row).mid(6, 48);
        }
        return texts;
    }

    QTemporaryDir m_dir;
    KorvanTest::ScopedEnv m_env;
    LinkTest::CSimulatorProcess m_simulator;
    std::unique_ptr<CBrisoltWindow> window;
    CSourceEditor* editor = nullptr;
    QStringList messages;
};

TEST_F(BrisoltSessionTest, KeysAndClicksDriveASessionThatTheWindowsFollow)
{
    CBrisoltApp& app = window->App();
    const int callLine = SessionLine("/* call line */");
    const int afterCall = SessionLine("/* after call */");
    const int cursorLine = SessionLine("/* cursor line */");

    // Run to cursor starts the session and stops on the caret's line.
    editor->setCursorPosition(cursorLine - 1, 0);
    ASSERT_TRUE(app.Commands().IsEnabled(CommandId::RunToCursor));
    app.Commands().Execute(CommandId::RunToCursor);
    ASSERT_EQ(WaitForStop(), cursorLine)
        << app.Ui().TabText(IUserInterface::TabDebug).toStdString();
    ExpectExecuteLine(cursorLine);
    // Its breakpoint stays like any other; a click in the margin takes it away.
    ASSERT_EQ(editor->BreakpointLines(), QList<int>{cursorLine - 1});
    ClickMargin(cursorLine - 1);
    ASSERT_TRUE(editor->BreakpointLines().isEmpty());

    // A breakpoint from the margin, F5 to it.
    ClickMargin(callLine - 1);
    ASSERT_EQ(editor->BreakpointLines(), QList<int>{callLine - 1});
    ASSERT_EQ(StepWith(CommandId::GoKey, Qt::Key_F5), callLine);
    ExpectExecuteLine(callLine);
    EXPECT_EQ(window->Ui().DebugStatus(), CDebuggerState::kStatusStop);

    // A watch from the editor's selection; the windows show the target's values.
    editor->setSelection(afterCall - 1, 8, afterCall - 1, 14);
    ASSERT_EQ(editor->selectedText(), "spot.x");
    app.Commands().Execute(CommandId::AddToWatch);
    ASSERT_TRUE(WaitUntil([&] { return WatchValue("spot.x") != "<no row>"; }));
    CDebugWindowCommands& windows = window->DebugWindows();
    EXPECT_GT(windows.Sfr().Grid().model()->rowCount(), 0);
    EXPECT_GT(windows.Registers().Tree().topLevelItemCount(), 0);
    EXPECT_GT(windows.Disassembly().Grid().model()->rowCount(), 0);
    EXPECT_FALSE(windows.Memory().HexView().RowText(0).contains("??"));

    // F10 over the call: spot.x is not yet written; then it holds counter.
    ASSERT_EQ(StepWith(CommandId::StepOver, Qt::Key_F10), afterCall)
        << app.Ui().TabText(IUserInterface::TabDebug).right(600).toStdString();
    ExpectExecuteLine(afterCall);
    ASSERT_EQ(StepWith(CommandId::StepOver, Qt::Key_F10), cursorLine);
    ASSERT_TRUE(WaitUntil([&] { return WatchValue("spot.x") == "3"; }))
        << WatchValue("spot.x").toStdString();  // counter = scale(1) = 3 on the second pass

    if (const QString directory = qEnvironmentVariable("KORVAN_SCREENSHOT_DIR");
        !directory.isEmpty()) {
        QDir().mkpath(directory);
        EXPECT_TRUE(window->Frame().grab().save(directory + "/brisolt_session.png"));
    }

    // F5 to the breakpoint again, F11 into scale().
    ASSERT_EQ(StepWith(CommandId::GoKey, Qt::Key_F5), callLine);
    const int inside = StepWith(CommandId::StepInto, Qt::Key_F11);
    EXPECT_GE(inside, SessionLine("/* scale entry */"));
    EXPECT_LE(inside, SessionLine("/* scale return */") + 1);
    ExpectExecuteLine(inside);

    // Without breakpoints F5 runs on; F6 stops it wherever it is.
    app.Commands().Execute(CommandId::ClearAllBreakpoints);
    EXPECT_TRUE(editor->BreakpointLines().isEmpty());
    PressWhenEnabled(CommandId::GoKey, Qt::Key_F5);
    ASSERT_TRUE(WaitUntil([&] { return Debugger().State().running.load(); }));
    QTest::qWait(200);
    PressWhenEnabled(CommandId::Stop, Qt::Key_F6);
    EXPECT_GT(WaitForStop(), 0);
    EXPECT_EQ(editor->ExecuteLines().size(), 1);

    // Shift+F5 ends the session: no execute line, status EXIT.
    PressWhenEnabled(CommandId::StopDebugging, Qt::Key_F5, Qt::ShiftModifier);
    ASSERT_TRUE(WaitUntil([&] { return !Debugger().State().debugging.load(); }, kStopWaitMs));
    EXPECT_TRUE(
        WaitUntil([&] { return window->Ui().DebugStatus() == CDebuggerState::kStatusExit; }));
    EXPECT_TRUE(editor->ExecuteLines().isEmpty());

    // A new project keeps nothing of this program in the windows: the registers unread, the
    // SFR and disassembly grids empty, the memory bytes as before any read.
    const QString zeros = QStringLiteral("00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00");
    const QStringList cleared = {"r0 ", "r1 ", "r2 ", "r3 ", "r4 ", "r5 ",
                                 "r6 ", "r7 ", zeros, zeros, zeros, zeros};
    ASSERT_NE(PaneTexts(), cleared);
    ASSERT_EQ(app.Workspace().NewWorkspace("other", m_dir.filePath("other") + u'/', false),
              CWorkspace::CreateResult::Created);
    EXPECT_EQ(PaneTexts(), cleared);
}

}  // namespace

// Close Workspace during a stop: after the "stop debugger" question nothing of the session stays
// in the debug windows or the line pane.
TEST_F(BrisoltSessionTest, CloseWorkspaceLeavesNothingOfTheSessionInTheWindows)
{
    const int callLine = SessionLine("/* call line */");
    ClickMargin(callLine - 1);
    QAction* go = window->Frame().CommandAction(CommandId::GoKey);
    ASSERT_TRUE(WaitUntil([&] { return go->isEnabled(); }));
    ASSERT_EQ(StepWith(CommandId::GoKey, Qt::Key_F5), callLine);
    const QString zeros = QStringLiteral("00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00");
    const QStringList cleared = {"r0 ", "r1 ", "r2 ", "r3 ", "r4 ", "r5 ",
                                 "r6 ", "r7 ", zeros, zeros, zeros, zeros};
    ASSERT_NE(PaneTexts(), cleared);
    ASSERT_NE(window->Ui().LinePane(), "LINE");

    window->App().Commands().Execute(CommandId::CloseWorkspace);
    EXPECT_TRUE(messages.contains("This command will stop debugger."));
    ASSERT_FALSE(window->App().Workspace().IsOpen());
    EXPECT_FALSE(Debugger().State().debugging.load());
    window->Ui().Flush();
    EXPECT_EQ(window->Frame().statusBar()->currentMessage(), "Debug session ended");
    EXPECT_EQ(PaneTexts(), cleared);
    EXPECT_EQ(window->Ui().LinePane(), "LINE");
    EXPECT_EQ(window->Frame().findChild<QLabel*>("LinePane")->text(), "LINE");
    EXPECT_EQ(window->DebugWindows().Watch().Grid().model()->index(0, 1).data().toString(), "");
}

TEST_F(BrisoltSessionTest, CancellingTheSaveQuestionOfACloseKeepsTheSessionGoing)
{
    const int callLine = SessionLine("/* call line */");
    ClickMargin(callLine - 1);
    // The program was built after the window started: Go is enabled on the frame's next reading
    // of the command states.
    QAction* go = window->Frame().CommandAction(CommandId::GoKey);
    ASSERT_TRUE(WaitUntil([&] { return go->isEnabled(); }));
    ASSERT_EQ(StepWith(CommandId::GoKey, Qt::Key_F5), callLine);

    QStringList asked;
    DocumentDialogs::SaveAnswer answer = DocumentDialogs::SaveAnswer::Cancel;
    DocumentDialogs dialogs;
    dialogs.askSaveChanges = [&](const QString& name) {
        asked << name;
        return answer;
    };
    window->Documents().SetDialogs(dialogs);
    editor->setCursorPosition(0, 0);
    QTest::keyClicks(editor, "// edited ");
    ASSERT_TRUE(editor->isModified());

    EXPECT_FALSE(window->Frame().close());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(window->Frame().isVisible());
    // The session was not ended behind the user's back: it still steps.
    EXPECT_TRUE(Debugger().State().debugging.load());
    EXPECT_EQ(StepWith(CommandId::StepOver, Qt::Key_F10), SessionLine("/* after call */"));

    answer = DocumentDialogs::SaveAnswer::Discard;
    EXPECT_TRUE(window->Frame().close());
    EXPECT_FALSE(Debugger().State().debugging.load());
}
