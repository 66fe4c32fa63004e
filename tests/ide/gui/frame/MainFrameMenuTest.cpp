// The frame's menus, keys and buttons are the command map's: texts, keys, ids and enabling.
#include "FrameTestSupport.h"
#include "ide/gui/frame/FrameCommandTables.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <set>

namespace {

// Holds the real frame's menus, keys and tool buttons against the application's command map. The
// helpers flatten the menu bar into its leaf actions, sub-menus entered in place and separators
// dropped; each action carries its command id as data, and the tests use that id to look up the
// text, key or state it should have. The enabling tests set the shell's state by hand and then use
// the two ways the frame catches up: its timer for the buttons, aboutToShow for the menus.
QList<QAction*> MenuItems(QMenu* menu)
{
    QList<QAction*> items;
    for (QAction* a : menu->actions()) {
        if (a->menu() != nullptr) {
            items << MenuItems(a->menu());
        } else if (!a->isSeparator()) {
            items << a;
        }
    }
    return items;
}

// Each entry on the bar must have a menu, because its pointer is used unchecked.
QList<QAction*> AllMenuItems(QMenuBar* bar)
{
    QList<QAction*> items;
    for (QAction* top : bar->actions()) {
        items << MenuItems(top->menu());
    }
    return items;
}

// An action without data gives 0.
int IdOf(const QAction* action)
{
    return action->data().toInt();
}

using MainFrameMenuTest = FrameFixture;

TEST_F(MainFrameMenuTest, TheMenuBarHasTheNineMenusInOrder)
{
    QStringList titles;
    for (QAction* top : frame->menuBar()->actions()) {
        titles << top->text();
    }
    // The letter after "&" is the Alt key: "E&mulation" takes Alt+M and leaves Alt+E to "&Edit".
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "&Project", "&Debug", "&Hardware",
                                   "&Window", "E&mulation", "&Help"}));
}

TEST_F(MainFrameMenuTest, EveryItemShowsItsCommandsTextAndKey)
{
    std::set<int> shown;
    for (QAction* item : AllMenuItems(frame->menuBar())) {
        const int id = IdOf(item);
        const CCommandMap::Command* command = app->Commands().Find(id);
        // Has to stop the test, as the command is dereferenced just below.
        ASSERT_NE(command, nullptr) << item->text().toStdString();
        shown.insert(id);
        // The map keeps label and key in one string with a tab between: "&Go\tF5" gives "&Go" and
        // "F5". With no tab the key is empty.
        const QString label = command->menuText.section('\t', 0, 0);
        const QString key = command->menuText.section('\t', 1);
        if (item->shortcut().isEmpty()) {
            // Only a key that runs another command is shown without being bound (F5 is Go's key).
            EXPECT_EQ(item->text(), key.isEmpty() ? label : label + '\t' + key);
        } else {
            EXPECT_EQ(item->text(), label);
            EXPECT_EQ(item->shortcut(), QKeySequence(key)) << label.toStdString();
        }
    }
    // Every command with a menu text is on a menu, except the context menus' and the recent
    // lists, which are sub-menus.
    const std::set<int> elsewhere = {CommandId::AddToWatch,       CommandId::DeleteWatch,
                                     CommandId::ClearOutput,      CommandId::RemoveLibProject,
                                     CommandId::RecentWorkspace0, CommandId::RecentFile};
    auto* recentFiles = frame->findChild<QMenu*>(QStringLiteral("RecentFilesMenu"));
    ASSERT_NE(recentFiles, nullptr);
    EXPECT_EQ(recentFiles->title(), "Recent &Files");
    // The other direction: the loop above shows that each item is a known command, this one that
    // no command with a menu text has been left off.
    for (int id : app->Commands().Ids()) {
        if (!app->Commands().Find(id)->menuText.isEmpty() && !elsewhere.count(id)) {
            EXPECT_TRUE(shown.count(id)) << "missing " << id;
        }
    }
    // The case of the unbound key spelled out: F5 is bound to GoKey, so Go keeps it in its text.
    const QAction* go = frame->CommandAction(CommandId::Go);
    EXPECT_EQ(go->text(), "&Go\tF5");
}

// The pointer on a menu item or a button puts its one-line description in the status bar.
TEST_F(MainFrameMenuTest, ItemsAndButtonsDescribeThemselvesInTheStatusBar)
{
    for (QAction* item : AllMenuItems(frame->menuBar())) {
        EXPECT_FALSE(item->statusTip().isEmpty()) << item->text().toStdString();
    }
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    // File > Open under the pointer in the opened menu.
    QMenu* file = frame->menuBar()->actions().first()->menu();
    QAction* open = frame->CommandAction(CommandId::FileOpen);
    ASSERT_NE(open, nullptr);
    // popup() returns at once, unlike exec(), so the test can go on to move the pointer.
    file->popup(frame->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    QTest::mouseMove(file, file->actionGeometry(open).center());
    // The tip reaches the status bar through the event loop, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return frame->statusBar()->currentMessage() == "Open an existing source document";
    })) << frame->statusBar()->currentMessage().toStdString();
    // Closed before the button is tried, since an open popup takes the mouse.
    file->close();

    // Tool buttons are named "Button" followed by the command id.
    QWidget* build = frame->findChild<QWidget*>(QStringLiteral("Button%1").arg(CommandId::Build));
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->statusTip(), "Build the project");
    // The pointer entering the button.
    const QPointF at = build->rect().center();
    QEnterEvent enter(at, at, build->mapToGlobal(at));
    // sendEvent delivers at once: the button passes its status tip up to the main window before
    // the call returns, so no wait is needed.
    QApplication::sendEvent(build, &enter);
    EXPECT_EQ(frame->statusBar()->currentMessage(), "Build the project");
}

TEST_F(MainFrameMenuTest, EachKeyRunsExactlyOneCommandTheOneOfTheAcceleratorTable)
{
    // Searches the frame's whole object tree, so keys whose actions are on no menu are found too.
    const QList<QAction*> actions = frame->findChildren<QAction*>();
    // Written out by hand, so that for these keys the accelerator table is not the only witness of
    // what they run.
    const std::map<QString, int> expected = {
        {"F5", CommandId::GoKey},
        {"Alt+Q", CommandId::FocusOutput},
        {"Shift+F6", CommandId::PreviousPane},
        {"Ctrl+W", CommandId::RecentWorkspace0},
        {"Ctrl+Z", CommandId::EditUndo},
        {"Ctrl+Y", CommandId::EditRedo},
        {"Ctrl+M", CommandId::Macro},
        {"F7", CommandId::BuildAndRun},
        {"F9", CommandId::Breakpoint},
        {"Ctrl+S", CommandId::FileSave},
    };
    for (const FrameTables::Accelerator& a : FrameTables::Accelerators()) {
        const QKeySequence key(QString::fromLatin1(a.key));
        std::vector<int> ids;
        for (QAction* action : actions) {
            if (action->shortcut() == key) {
                ids.push_back(IdOf(action));
            }
        }
        ASSERT_EQ(ids.size(), 1u) << a.key;  // two would make the key ambiguous and dead
        EXPECT_EQ(ids[0], a.id) << a.key;
        if (auto it = expected.find(QString::fromLatin1(a.key)); it != expected.end()) {
            EXPECT_EQ(ids[0], it->second) << a.key;
        }
    }
}

TEST_F(MainFrameMenuTest, TheRecentWorkspacesSubMenuIsRebuiltOnceEachTimeTheFileMenuOpens)
{
    const QString sample = CopySample();
    app->Workspace().RecentList().Add(sample);
    ASSERT_TRUE(app->Workspace().RecentList().WriteList());
    QMenu* file = frame->menuBar()->actions().first()->menu();
    // Stands for opening the File menu twice. The second time must replace the sub-menu of the
    // first, or two would be found below.
    for (int open = 0; open < 2; ++open) {
        emit file->aboutToShow();
    }
    QList<QMenu*> recents;
    for (QAction* a : file->actions()) {
        if (a->menu() != nullptr && a->menu()->objectName() == "RecentWorkspacesMenu") {
            recents << a->menu();
        }
    }
    ASSERT_EQ(recents.size(), 1);
    EXPECT_EQ(file->actions().last()->menu(), recents[0]);  // at the end of the File menu
    EXPECT_EQ(recents[0]->title(), "Recent Wo&rkspaces\tCtrl+W");
    ASSERT_EQ(recents[0]->actions().size(), 1);  // empty entries make no items

    // Triggering the entry really opens the copied workspace, which shows that the item carries a
    // usable path.
    recents[0]->actions()[0]->trigger();
    ASSERT_TRUE(app->Workspace().IsOpen());
    EXPECT_EQ(app->Workspace().Main().m_name, "demo");
    EXPECT_EQ(ui.DebugStatus(), "EXIT");
}

// ---- enabling, for a few states of the shell ----

struct StateRow {
    const char* name;
    bool workspace;
    bool debugging;
    bool running;
    // A CBuildState value, kept as the int that Set() takes.
    int buildState;
};

// Makes GoogleTest show the row's name in place of its raw bytes.
void PrintTo(const StateRow& row, std::ostream* os)
{
    *os << row.name;
}

class MainFrameEnablingTest : public FrameFixture, public ::testing::WithParamInterface<StateRow> {
protected:
    // Takes back the states set by hand, for which no real session or build exists, before the
    // application is destroyed. The base call comes last because it deletes the application these
    // lines use.
    void TearDown() override
    {
        app->Debugger().State().debugging = false;
        app->Debugger().State().running = false;
        app->BuildState().Set(CBuildState::Idle);
        FrameFixture::TearDown();
    }
};

TEST_P(MainFrameEnablingTest, EveryItemAndButtonIsEnabledAsTheCommandMapSays)
{
    const StateRow& row = GetParam();
    if (row.workspace) {
        // ASSERT ends the test here on failure, since the rows with a workspace mean nothing
        // without one.
        ASSERT_TRUE(app->Workspace().OpenWorkspaceFile(CopySample()));
    }
    // Only the flags are set; no debugger is started.
    app->Debugger().State().debugging = row.debugging;
    app->Debugger().State().running = row.running;
    app->BuildState().Set(row.buildState);

    // The buttons follow on the frame's timer; the menus read the map as they open.
    QList<QAction*> buttons;
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
        buttons << bar->actions();
    }
    const auto buttonsAgree = [&] {
        for (QAction* button : buttons) {
            // Separators carry no command id, so they are passed over.
            if (!button->isSeparator() &&
                button->isEnabled() != app->Commands().IsEnabled(IdOf(button))) {
                return false;
            }
        }
        return true;
    };
    // Polls until all buttons agree, as the timer may not have fired since the state changed.
    EXPECT_TRUE(KorvanTest::WaitUntil(buttonsAgree));
    for (QAction* top : frame->menuBar()->actions()) {
        // Gives the menus the signal they would get on opening, without showing them.
        emit top->menu()->aboutToShow();
    }
    int enabled = 0;
    for (QAction* item : AllMenuItems(frame->menuBar())) {
        EXPECT_EQ(item->isEnabled(), app->Commands().IsEnabled(IdOf(item))) << IdOf(item);
        enabled += item->isEnabled();
    }
    // Guards against an empty agreement, with everything disabled in both the map and the menus.
    EXPECT_GT(enabled, 0);
    // A state the rules depend on is actually seen: Save Workspace follows the workspace.
    EXPECT_EQ(frame->CommandAction(CommandId::SaveWorkspace)->isEnabled(), row.workspace);
}

// Each row after the first two changes one thing from an earlier one, so a failing name points at
// the state that matters: Compiling adds a build to WorkspaceOpen, and DebuggingRunning adds
// running to DebuggingStopped.
INSTANTIATE_TEST_SUITE_P(
    States, MainFrameEnablingTest,
    ::testing::Values(StateRow{"NoWorkspace", false, false, false, CBuildState::Idle},
                      StateRow{"WorkspaceOpen", true, false, false, CBuildState::Idle},
                      StateRow{"Compiling", true, false, false, CBuildState::Compiling},
                      StateRow{"DebuggingStopped", true, true, false, CBuildState::Idle},
                      StateRow{"DebuggingRunning", true, true, true, CBuildState::Idle}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
