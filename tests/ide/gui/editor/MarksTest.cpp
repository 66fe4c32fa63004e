// The marks in the margin and the workspace lists they agree with: breakpoints (margin click,
// the debugger's refusal while the target runs, a save after edits), bookmarks, and the
// debugger's execute line.
#include "EditorFixture.h"

#include "ide/CommandIds.h"

namespace {

using Marks = EditorFixture;

// Entries are numbered from 1 and read "path:line". A missing entry becomes an empty string, so a
// gap in the list shows up in the comparison instead of being passed over.
QStringList BreakpointEntries(const CProjectFile& project)
{
    QStringList entries;
    for (int i = 1; i <= project.BreakpointCount(); ++i) {
        entries << project.BreakpointAt(i).value_or(QString());
    }
    return entries;
}

TEST_F(Marks, MarginClickTogglesABreakpointThatSaveWorkspaceKeeps)
{
    const QString path = Write(QStringLiteral("main.c"), Lines(20));
    OpenWorkspace({QStringLiteral("main.c")});
    CSourceEditor* editor = m_area->Open(path);
    ASSERT_NE(editor, nullptr);

    ClickMargin(editor, 4);
    EXPECT_EQ(editor->BreakpointLines(), QList<int>{4});
    // The click changes only the lists in memory here; the workspace file is read after this
    // command has written it.
    ASSERT_TRUE(m_app->Commands().Execute(CommandId::SaveWorkspace));
    const QString tvp = QString::fromLatin1(Read(WorkspaceFile()));
    EXPECT_TRUE(tvp.contains(QStringLiteral("[breakpoints]\r\n")));
    EXPECT_TRUE(tvp.contains(QStringLiteral("1=") + path + QStringLiteral(":5\r\n")));

    ClickMargin(editor, 4);
    EXPECT_TRUE(editor->BreakpointLines().isEmpty());
    // The second click has to remove the entry from the project as well as the mark, or the
    // breakpoint would come back when the file is next opened.
    EXPECT_EQ(m_app->Workspace().Project().BreakpointCount(), 0);
}

TEST_F(Marks, WhileTheTargetRunsTheDebuggerRefusesTheClick)
{
    const QString path = Write(QStringLiteral("main.c"), Lines(10));
    OpenWorkspace({QStringLiteral("main.c")});
    CSourceEditor* editor = m_area->Open(path);
    CDebuggerState& state = m_app->Debugger().State();
    // Setting the flags directly puts the debugger in the state of a running target without
    // starting a session.
    state.debugging = true;
    state.running = true;
    ClickMargin(editor, 2);
    state.running = false;
    state.debugging = false;
    // The refusal must leave both the margin and the stored list untouched; a mark without an
    // entry would make the two disagree.
    EXPECT_TRUE(editor->BreakpointLines().isEmpty());
    EXPECT_EQ(m_app->Workspace().Project().BreakpointCount(), 0);
    EXPECT_TRUE(m_ui.TabText(IUserInterface::TabDebug)
                    .contains(QStringLiteral("can't execute break while running.")));
}

TEST_F(Marks, SavingAfterInsertedLinesMovesTheStoredBreakpoint)
{
    const QString path = Write(QStringLiteral("main.c"), Lines(30));
    OpenWorkspace({QStringLiteral("main.c")});
    ASSERT_TRUE(m_app->Workspace().Project().AddBreakpoint(path, 10));
    CSourceEditor* editor = m_area->Open(path);
    ASSERT_EQ(editor->BreakpointLines(), QList<int>{9});

    // Two whole lines go in above the mark, which moves along with its text: 9 + 2 = 11.
    editor->insertAt(QStringLiteral("int one;\r\nint two;\r\n"), 0, 0);
    EXPECT_EQ(editor->BreakpointLines(), QList<int>{11});
    // A toggle elsewhere before the save leaves the moved mark where it is.
    ClickMargin(editor, 20);
    EXPECT_EQ(editor->BreakpointLines(), (QList<int>{11, 20}));

    ASSERT_TRUE(m_area->Save(editor));
    EXPECT_EQ(BreakpointEntries(m_app->Workspace().Project()),
              (QStringList{path + QStringLiteral(":12"), path + QStringLiteral(":21")}));
}

TEST_F(Marks, EntriesBeyondTheEndOrForOtherFilesSetNoMark)
{
    const QString path = Write(QStringLiteral("main.c"), Lines(100));
    const QString other = Write(QStringLiteral("util.c"), Lines(100));
    OpenWorkspace({QStringLiteral("main.c"), QStringLiteral("util.c")});
    CProjectFile& project = m_app->Workspace().Project();
    ASSERT_TRUE(project.AddBreakpoint(path, 120));
    ASSERT_TRUE(project.AddBreakpoint(path, 100));
    ASSERT_TRUE(project.AddBreakpoint(other, 7));
    CSourceEditor* editor = m_area->Open(path);
    EXPECT_EQ(editor->BreakpointLines(), QList<int>{99});

    // Clear All Breakpoints reaches the view through the debugger's hook.
    ASSERT_TRUE(m_app->Commands().Execute(CommandId::ClearAllBreakpoints));
    EXPECT_TRUE(editor->BreakpointLines().isEmpty());
}

TEST_F(Marks, BookmarksFollowTheListAndClearAllKeepsIt)
{
    const QString path = Write(QStringLiteral("main.c"), Lines(30));
    OpenWorkspace({QStringLiteral("main.c")});
    CSourceEditor* editor = m_area->Open(path);
    for (const int line : {3, 17}) {
        // The Bookmark command takes no line of its own; it toggles the one the caret is on.
        editor->setCursorPosition(line, 0);
        ASSERT_TRUE(m_area->HandleWindowCommand(CommandId::Bookmark));
    }
    ASSERT_EQ(editor->BookmarkLines(), (QList<int>{3, 17}));
    EXPECT_EQ(m_app->Workspace().Project().BookmarkCount(), 2);

    // Next and previous go round the document.
    editor->setCursorPosition(20, 0);
    m_area->HandleWindowCommand(CommandId::BookmarkNext);
    EXPECT_EQ(editor->CaretLine(), 3);
    m_area->HandleWindowCommand(CommandId::BookmarkPrevious);
    EXPECT_EQ(editor->CaretLine(), 17);

    // This clears the marks in the view but not the project's entries, which is why closing and
    // reopening the file brings both bookmarks back.
    m_area->HandleWindowCommand(CommandId::BookmarkClearAll);
    EXPECT_FALSE(editor->HasBookmarks());
    ASSERT_TRUE(m_area->Close(editor));
    CSourceEditor* reopened = m_area->Open(path);
    EXPECT_EQ(reopened->BookmarkLines(), (QList<int>{3, 17}));

    // Toggling a bookmarked line takes its entry out of the list.
    reopened->setCursorPosition(3, 0);
    m_area->HandleWindowCommand(CommandId::Bookmark);
    EXPECT_EQ(m_app->Workspace().Project().BookmarkCount(), 1);
    EXPECT_EQ(m_app->Workspace().Project().BookmarkLineFor(path, 1), 18);
}

TEST_F(Marks, ExecuteLineIsOneMarkThatMovesAndCentres)
{
    const QString path = Write(QStringLiteral("main.c"), Lines(1000));
    const QString other = Write(QStringLiteral("util.c"), Lines(50));
    // The file has not been opened by the test: showing the execute line opens the document
    // itself, so a stop in a closed file still finds its line.
    m_area->ShowExecuteLine(path, 5);
    CSourceEditor* editor = m_area->FindDocument(path);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->ExecuteLines(), QList<int>{5});
    EXPECT_EQ(editor->firstVisibleLine(), 0);
    EXPECT_EQ(m_ui.LinePane(), QStringLiteral("Ln 6,Col 1"));

    m_area->ShowExecuteLine(path, 500);
    EXPECT_EQ(editor->ExecuteLines(), QList<int>{500});
    // The first visible line sits half a screen above the mark: with 40 lines on screen it would
    // be 500 - 20 = 480.
    EXPECT_EQ(editor->firstVisibleLine(), 500 - editor->LinesOnScreen() / 2);
    EXPECT_EQ(m_area->Documents().size(), 1u);

    // A stop in another file moves the one mark there.
    m_area->ShowExecuteLine(other, 7);
    // The first document must lose its mark although the call named only the other file; otherwise
    // two lines would claim to be the current one.
    EXPECT_TRUE(editor->ExecuteLines().isEmpty());
    EXPECT_EQ(m_area->FindDocument(other)->ExecuteLines(), QList<int>{7});
    EXPECT_EQ(m_area->ActiveDocument(), other);
    m_area->RemoveExecuteMarks();
    EXPECT_TRUE(m_area->FindDocument(other)->ExecuteLines().isEmpty());
}

TEST_F(Marks, CaretPositionGoesToTheLinePane)
{
    const QString path = Write(QStringLiteral("main.c"), "int a;\r\n\tint bc;\r\n");
    CSourceEditor* editor = m_area->Open(path);
    editor->setCursorPosition(1, 4);
    // The caret's move reaches the pane with the view's next update.
    EXPECT_TRUE(KorvanTest::WaitUntil([&] { return m_ui.LinePane() == "Ln 2,Col 4"; }))
        << m_ui.LinePane().toStdString();
    m_area->OpenAtLine(path, 99);  // beyond the end: the last line
    // Two line ends make three editor lines, the last one empty, hence "Ln 3,Col 0". The pane is
    // read without waiting, so OpenAtLine has to update it before it returns.
    EXPECT_EQ(m_ui.LinePane(), QStringLiteral("Ln 3,Col 0"));
}

}  // namespace
