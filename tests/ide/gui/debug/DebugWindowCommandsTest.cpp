// The debug windows' part of the main window: the widgets the frame docks by their ids, and the
// commands it carries out (Save Memory, the watch window's Delete, the two hardware dialogs).
#include "ide/gui/debug/CDebugWindowCommands.h"

#include "TestEnvironment.h"
#include "ide/CBrisoltApp.h"
#include "ide/CommandIds.h"
#include "ide/gui/debug/CDebugGrid.h"
#include "ide/gui/debug/CWatchWindow.h"
#include "seam/CHeadlessUi.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Checks the debug windows' commands inside a headless application, with no debugger session
// running. Commands are given straight to HandleWindowCommand or through the application's command
// table, whose window commands the shell hook forwards to the same handler. The tests fill the
// memory and watch models themselves, then look at the grid, the recorded messages, the written
// file or the open dialog. Tests that save, delete or open a dialog first create a workspace.
class DebugWindowCommandsTest : public testing::Test {
protected:
    DebugWindowCommandsTest()
    {
        m_ui.SetErrorSink([](const QString&) {});
        ShellHooks hooks;
        // The constructor body runs after all members are built, so m_commands already exists when
        // the hook is set.
        hooks.windowCommand = [this](int id) { m_commands.HandleWindowCommand(id); };
        m_app.SetShellHooks(hooks);
    }
    QString Dir() const { return m_tmp.path() + QLatin1Char('/'); }
    void OpenWorkspace()
    {
        ASSERT_EQ(m_app.Workspace().NewWorkspace("demo", Dir() + "w", false),
                  CWorkspace::CreateResult::Created);
    }

    // The order matters: the application is built on the UI and the commands on the application.
    QTemporaryDir m_tmp;
    CHeadlessUi m_ui;
    CBrisoltApp m_app{m_ui};
    CDebugWindowCommands m_commands{m_app};
};

TEST_F(DebugWindowCommandsTest, TheFrameGetsEachWindowByItsDockId)
{
    const struct {
        int dockId;
        const char* objectName;
    } rows[] = {
        {123, "memoryWindow"}, {124, "watchWindow"},    {125, "disassemblyWindow"},
        {126, "sfrWindow"},    {129, "registerWindow"},
    };
    for (const auto& row : rows) {
        QWidget* window = m_commands.Window(row.dockId);
        ASSERT_NE(window, nullptr) << row.dockId;
        EXPECT_EQ(window->objectName(), row.objectName);
    }
    // 127 lies between the known ids but has no debug window, so the answer is null.
    EXPECT_EQ(m_commands.Window(127), nullptr);
    // False tells the caller that the command does not belong to the debug windows.
    EXPECT_FALSE(m_commands.HandleWindowCommand(CommandId::Go));
}

// The debugger queues a window's reads after a stop only while the window is shown.
TEST_F(DebugWindowCommandsTest, AWindowCountsAsShownWhileItIsShown)
{
    const struct {
        int dockId;
        IDebugViews::Window window;
    } rows[] = {
        {123, IDebugViews::Memory}, {124, IDebugViews::Watch},     {125, IDebugViews::Disassembly},
        {126, IDebugViews::Sfr},    {129, IDebugViews::Registers},
    };
    for (const auto& row : rows) {
        QWidget* window = m_commands.Window(row.dockId);
        // Creating or fetching a window must not count as showing it.
        EXPECT_FALSE(m_app.Views().Shown(row.window)) << row.dockId;
        window->show();
        EXPECT_TRUE(m_app.Views().Shown(row.window)) << row.dockId;
        window->hide();
        EXPECT_FALSE(m_app.Views().Shown(row.window)) << row.dockId;
    }
}

TEST_F(DebugWindowCommandsTest, SaveMemoryWritesTheShownBytesUnderTheChosenName)
{
    OpenWorkspace();
    QStringList asked;
    QString chosen;
    // The lambda holds both variables by reference: a null `chosen` acts as Cancel, and setting it
    // later turns the same chooser into one that accepts.
    m_commands.SetSaveFileChooser([&](const QString& directory, const QString& suggested) {
        asked << directory << suggested;
        return chosen;
    });
    // No space has been selected yet, and the model starts on CODE, as the refusal below shows.
    CMemoryModel& memory = m_app.Views().Memory();

    // CODE cannot be saved: the user is told, nothing is asked.
    EXPECT_TRUE(m_commands.HandleWindowCommand(CommandId::SaveMemory));
    EXPECT_EQ(m_ui.Messages(), QStringList{"Code Area not supported."});
    EXPECT_TRUE(asked.isEmpty());

    memory.SelectSpace(IMemoryWindow::External);
    CMemoryModel::Buffer block;
    for (std::size_t i = 0; i < block.size(); ++i) {
        // The cast keeps the low byte: entry 3 is 0x15, and entry 37 wraps from 259 to 0x03.
        block[i] = static_cast<std::uint8_t>(i * 7);
    }
    memory.ReceiveBlock(block);
    // Cancelled: no file.
    m_commands.HandleWindowCommand(CommandId::SaveMemory);
    // One call adds two strings, so 2 means the chooser was asked once, and not at all for CODE.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], m_app.Workspace().Main().m_directory);
    EXPECT_TRUE(QRegularExpression(R"(^XDATA_\d{4}(_\d\d){5}\.txt$)").match(asked[1]).hasMatch())
        << asked[1].toStdString();

    chosen = Dir() + "dump.txt";
    m_commands.HandleWindowCommand(CommandId::SaveMemory);
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Two heading lines, then 512 bytes at 16 a row. A newline after the last row would make one
    // more, empty element, so the count also shows that there is none.
    ASSERT_EQ(lines.size(), 2 + 32);
    // The file is read without text translation and split at '\n' only, so the '\r' of the line
    // end stays.
    EXPECT_EQ(lines[0], (chosen + " XDATA [0000 ~ 01FF]\r").toLocal8Bit());
    // The 18 characters stop after the first digit of the fourth byte, 3 * 7 = 0x15.
    EXPECT_EQ(lines[2].left(18), "0x0000: 00 07 0E 1");
    EXPECT_TRUE(lines[33].startsWith("0x01F0:"));
}

TEST_F(DebugWindowCommandsTest, DeleteOfTheWatchWindowRemovesTheWatchOfTheCurrentRow)
{
    OpenWorkspace();
    CWatchModel& watches = m_app.Views().Watches();
    for (const char* expression : {"first", "second", "third"}) {
        watches.AddWatch(expression, 0);
    }
    watches.RefreshDisplay();
    CDebugGrid& grid = m_commands.Watch().Grid();
    ASSERT_EQ(grid.model()->index(1, 0).data().toString(), "second");
    // Column 2 is chosen on purpose: the row alone decides which watch goes, not the cell.
    grid.setCurrentIndex(grid.model()->index(1, 2));

    ASSERT_TRUE(m_app.Commands().Execute(CommandId::DeleteWatch));
    EXPECT_EQ(grid.model()->index(0, 0).data().toString(), "first");
    EXPECT_EQ(grid.model()->index(1, 0).data().toString(), "third");
    EXPECT_EQ(grid.model()->index(2, 0).data().toString(), "");
    EXPECT_EQ(m_app.Workspace().Project().WatchCount(), 2);
}

TEST_F(DebugWindowCommandsTest, TheHardwareCommandsOpenTheirDialogs)
{
    OpenWorkspace();
    const struct {
        int command;
        const char* caption;
    } rows[] = {
        {CommandId::HwBreakpoint, "H/W BreakPoint"},
        {CommandId::HardwareConfiguration, "Hardware Configuration"},
    };
    for (const auto& row : rows) {
        QString shown;
        QTimer closer;
        closer.setInterval(10);
        // The command returns only after its modal dialog closes, so the dialog has to be closed
        // from inside its own event loop. The timer repeats because a tick may come before the
        // dialog is active; such a tick does nothing.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown = modal->windowTitle();
                modal->close();
            }
        });
        closer.start();
        EXPECT_TRUE(m_commands.HandleWindowCommand(row.command));
        EXPECT_EQ(shown, row.caption);
    }
}

}  // namespace
