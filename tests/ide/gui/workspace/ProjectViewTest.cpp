// The project tree: what it shows of the workspace, what a double-click or Enter opens, the
// target-project rule of its selection and the enabling of its context menu.
#include "WorkspaceGuiFixture.h"
#include "ide/CommandIds.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {

// Looks through the menu and its submenus, and gives null when no action bears the name. Command
// entries are named by their id in decimal, as with RemoveLibProject below, while "RemoveFiles" is
// a plain name.
QAction* ActionOf(QMenu& menu, const QString& objectName)
{
    return menu.findChild<QAction*>(objectName);
}

TEST_F(WorkspaceGuiTest, TreeShowsTheSampleWorkspaceExpanded)
{
    // The fixture has already started the application, so an empty tree here means that starting
    // alone opens no workspace.
    EXPECT_EQ(m_view.Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(m_view.tabText(0), " FILE VIEW ");
    OpenSample();
    ASSERT_EQ(m_view.Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* root = Item({"demo"});
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Texts(root), (QStringList{"Source Files", "Header Files"}));
    EXPECT_EQ(Texts(Item({"demo", "Source Files"})), QStringList{"main.c"});
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(Item({"demo", "Source Files"})->isExpanded());

    // Closing the workspace empties the tree through the same refresh.
    EXPECT_EQ(m_app.Workspace().CloseWorkspace(), 0);
    EXPECT_EQ(m_view.Tree()->topLevelItemCount(), 0);
}

TEST_F(WorkspaceGuiTest, DoubleClickOrEnterOnAFileOpensItsFullPath)
{
    OpenSample();
    m_opened.clear();  // the workspace may reopen its saved documents
    QTreeWidget* tree = m_view.Tree();
    QTreeWidgetItem* file = Item({"demo", "Source Files", "main.c"});
    DoubleClick(file);
    EXPECT_EQ(m_opened, QStringList{m_tmp.path() + "/demo/main.c"});

    // Enter acts on the tree's current row, so the file is clicked first. The size of 2 afterwards
    // also shows that this single click opened nothing by itself.
    Select(file);
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(m_opened.size(), 2);
    EXPECT_EQ(m_opened.value(1), m_tmp.path() + "/demo/main.c");

    QTreeWidgetItem* group = Item({"demo", "Source Files"});
    DoubleClick(group);
    EXPECT_EQ(m_opened.size(), 2) << "a group is no document";
}

// Two notions of selection are kept apart here: any row below a library makes that library the
// target of new files, but only the library's own row counts for LibrarySelected and so for
// removing it.
TEST_F(WorkspaceGuiTest, LibraryNodeIsTheTargetOfFileCommandsAndOfRemoveLibProject)
{
    OpenSample();
    // Without a selection of a library, Remove Lib project stays disabled.
    EXPECT_FALSE(m_app.Commands().IsEnabled(CommandId::RemoveLibProject));
    ASSERT_EQ(m_app.Workspace().NewLibrary("util", m_tmp.path() + "/util"),
              CWorkspace::CreateResult::Created);
    // The library was made on the workspace directly, not by a command, so its node appears only
    // if the workspace itself causes the tree to refresh.
    ASSERT_NE(Item({"demo", "Library Project", "util"}), nullptr);
    EXPECT_EQ(Texts(Item({"demo", "Library Project", "util"})),
              (QStringList{"Source Files", "Header Files"}));

    Select(Item({"demo", "Library Project", "util", "Source Files"}));
    EXPECT_FALSE(m_view.LibrarySelected());
    EXPECT_FALSE(m_app.Commands().IsEnabled(CommandId::RemoveLibProject));
    // A group inside the library: new files go to the library's directory.
    onDialog = [this](QDialog& dialog) {
        Type(&dialog, "fileName", "lib.c");
        QTest::keyClick(&dialog, Qt::Key_Return);
    };
    ASSERT_TRUE(Run(CommandId::AddNewFile));
    EXPECT_TRUE(QFile::exists(m_tmp.path() + "/util/lib.c"));
    EXPECT_FALSE(QFile::exists(m_tmp.path() + "/demo/lib.c"));
    EXPECT_EQ(Texts(Item({"demo", "Library Project", "util", "Source Files"})),
              QStringList{"lib.c"});
    // The main project has a group of the same name, which must not pick up the library's file.
    EXPECT_EQ(Texts(Item({"demo", "Source Files"})), QStringList{"main.c"});

    Select(Item({"demo", "Library Project", "util"}));
    EXPECT_TRUE(m_view.LibrarySelected());
    // The menu is built after the selection, because its actions take their enabled state from the
    // moment of creation.
    std::unique_ptr<QMenu> menu = m_view.CreateContextMenu();
    QAction* remove = ActionOf(*menu, QString::number(CommandId::RemoveLibProject));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), "Remove Lib project");
    ASSERT_TRUE(remove->isEnabled());
    remove->trigger();
    // Triggering the action rebuilds the tree, so item pointers taken earlier are stale and each
    // row is looked up again by its path.
    EXPECT_EQ(Item({"demo", "Library Project"}), nullptr);
    EXPECT_EQ(m_app.Workspace().LibraryCount(), 0);
    EXPECT_FALSE(m_view.LibrarySelected()) << "the rebuilt tree has no selection";
}

// Three menus are made for three states: no workspace, a group selected, a file selected. The
// inner scopes destroy each menu before the state changes.
TEST_F(WorkspaceGuiTest, ContextMenuFollowsTheWorkspaceAndTheSelection)
{
    {
        std::unique_ptr<QMenu> menu = m_view.CreateContextMenu();
        EXPECT_FALSE(ActionOf(*menu, QString::number(CommandId::AddNewFile))->isEnabled());
        EXPECT_FALSE(ActionOf(*menu, "RemoveFiles")->isEnabled());
    }
    OpenSample();
    Select(Item({"demo", "Source Files"}));
    {
        std::unique_ptr<QMenu> menu = m_view.CreateContextMenu();
        EXPECT_TRUE(ActionOf(*menu, QString::number(CommandId::AddNewFile))->isEnabled());
        EXPECT_FALSE(ActionOf(*menu, "RemoveFiles")->isEnabled()) << "no file is selected";
    }
    Select(Item({"demo", "Source Files", "main.c"}));
    std::unique_ptr<QMenu> menu = m_view.CreateContextMenu();
    QAction* remove = ActionOf(*menu, "RemoveFiles");
    ASSERT_TRUE(remove->isEnabled());
    remove->trigger();
    EXPECT_TRUE(Texts(Item({"demo", "Source Files"})).isEmpty());
    // The project's own list must shrink along with the tree, or the file would come back at the
    // next refresh.
    EXPECT_EQ(m_app.Workspace().Project().SourceCount(), 0);
    EXPECT_TRUE(QFile::exists(m_tmp.path() + "/demo/main.c")) << "removing never deletes sources";
}

}  // namespace
