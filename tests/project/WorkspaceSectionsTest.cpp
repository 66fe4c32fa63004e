// The section operations the debugger, the watch window and the editor call.
#include "WorkspaceTestSupport.h"

#include "host/ProfileFile.h"

#include "host/AtomicFile.h"

#include <QDir>
#include <QFile>

namespace {

// Every test starts with the demo project already open, so an operation can be checked both
// through the project object and by reading demo.tvp back from disk.
class WorkspaceSectionsTest : public WorkspaceTest {
protected:
    // Project w/demo with sources main.c, util.c and lib.h, all present on disk.
    void SetUp() override
    {
        // The files have to exist, since breakpoint changes, loading and the restoring of open
        // files drop entries whose file is missing.
        for (const char* name : {"w/main.c", "w/util.c", "w/lib.h"}) {
            Write(name, "\n");
        }
        OpenProject("w", "demo",
                    {"[source file]", "count=3", "1=main.c", "2=util.c", "3=lib.h", "[Option]",
                     "Device=-G DO80Z520"});
    }
    QString W(const QString& name) const { return Path("w/" + name); }
    // Replaces the breakpoints section behind the workspace's back (nothing of it is cached).
    void WriteBreakpoints(const QStringList& entries)
    {
        // The whole file is loaded first so that saving it keeps the other sections, among them
        // the source list that breakpoints are checked against.
        CProfileFile file(W("demo.tvp"));
        file.Load();
        // Without this, a shorter list would leave the higher numbered keys of the earlier one
        // behind.
        file.DeleteSection("breakpoints");
        for (int i = 0; i < entries.size(); ++i) {
            file.Write("breakpoints", QString::number(i + 1), entries[i]);
        }
        file.Write("breakpoints", "count", QString::number(entries.size()));
        ASSERT_TRUE(file.Save());
    }
    QStringList Breakpoints() const
    {
        QStringList list;
        for (int i = 1; i <= m_ws.Project().BreakpointCount(); ++i) {
            // An entry with empty text has no value; the placeholder keeps it visible in a
            // comparison instead of shortening the list.
            list << m_ws.Project().BreakpointAt(i).value_or("<not set>");
        }
        return list;
    }
    CProjectFile& P() { return m_ws.Project(); }
};

TEST_F(WorkspaceSectionsTest, SourcesAreBareInTheProjectDirectoryAndFullPathsElsewhere)
{
    m_ws.CloseWorkspace();
    ASSERT_EQ(m_ws.NewWorkspace("demo", Path("n"), false), CWorkspace::CreateResult::Created);
    EXPECT_TRUE(P().AddSource(Path("n/main.c")));
    EXPECT_TRUE(P().AddSource(Path("lib/util.c")));
    // Already listed: the same file by another spelling, or by its full path.
    EXPECT_TRUE(P().AddSource(Path("n/MAIN.C")));
    // Case is ignored in the directory as well as in the name, so the count stays at 2.
    EXPECT_TRUE(P().AddSource(Path("LIB/util.c")));
    EXPECT_EQ(Read("n/demo.tvp", "source file", "1"), "main.c");
    EXPECT_EQ(Read("n/demo.tvp", "source file", "2"), Path("lib/util.c"));
    EXPECT_EQ(Read("n/demo.tvp", "source file", "count"), "2");
    EXPECT_EQ(m_ws.Main().m_sources, QStringList({"main.c", Path("lib/util.c")}));
    // The argument is matched against the entry as stored: a bare name finds the bare main.c
    // whatever its case, but not util.c, which is listed by its full path.
    EXPECT_TRUE(P().ContainsSource("Main.C"));
    EXPECT_FALSE(P().ContainsSource("util.c"));
}

TEST_F(WorkspaceSectionsTest, RemovingAnEntryMovesTheLastIntoItsPlace)
{
    // Keys 1, 2, 3 hold main.c, util.c, lib.h. Removing key 1 puts lib.h there, drops key 3 and
    // lowers count to 2, so the numbering has no gap but the order changes.
    EXPECT_TRUE(P().RemoveSource("main.c"));
    EXPECT_EQ(Read("w/demo.tvp", "source file", "1"), "lib.h");
    EXPECT_EQ(Read("w/demo.tvp", "source file", "2"), "util.c");
    EXPECT_EQ(Read("w/demo.tvp", "source file", "count"), "2");
    EXPECT_FALSE(Keys("w/demo.tvp", "source file").contains("3"));
    EXPECT_EQ(P().SourceCount(), 2);
    // SourceAt counts from 0, although the keys in the file start at 1.
    EXPECT_EQ(P().SourceAt(0), "lib.h");

    // Exact comparison; an entry not in the list leaves the file untouched.
    for (const char* absent : {"MAIN.C", "util"}) {
        // Removing something absent counts as success, and comparing all bytes also catches a save
        // that would only reformat the file.
        const QByteArray before = Bytes("w/demo.tvp");
        EXPECT_TRUE(P().RemoveSource(absent));
        EXPECT_TRUE(P().RemoveWatchExpression(absent));
        EXPECT_EQ(Bytes("w/demo.tvp"), before) << absent;
    }
}

TEST_F(WorkspaceSectionsTest, WatchExpressionsHaveNoDuplicates)
{
    // The second "a" is ignored, which leaves a, s.b, arr[2] under 1 to 3. Removing "a" then moves
    // arr[2] to 1 and keeps s.b at 2. WatchAt counts from 1, unlike SourceAt.
    for (const char* text : {"a", "s.b", "a", "arr[2]"}) {
        P().AddWatchExpression(text);
    }
    EXPECT_EQ(P().WatchCount(), 3);
    P().RemoveWatchExpression("a");
    EXPECT_EQ(P().WatchCount(), 2);
    EXPECT_EQ(P().WatchAt(1), "arr[2]");
    EXPECT_EQ(P().WatchAt(2), "s.b");
}

TEST_F(WorkspaceSectionsTest, BookmarksAppendFreelyAndAreFoundByPath)
{
    P().AddBookmark("C:\\w\\main.c", 7);
    P().AddBookmark("C:\\w\\main.c", 7);
    P().AddBookmark(W("util.c"), 2);
    EXPECT_EQ(P().BookmarkCount(), 3);
    // The second argument is an entry number from 1. The result is that entry's line if it belongs
    // to the given file, and -1 if it names another file or lies past the end, as 4 does here.
    EXPECT_EQ(P().BookmarkLineFor("C:\\w\\main.c", 1), 7);
    EXPECT_EQ(P().BookmarkLineFor("C:\\w\\main.c", 3), -1);
    EXPECT_EQ(P().BookmarkLineFor(W("util.c"), 3), 2);
    EXPECT_EQ(P().BookmarkLineFor(W("util.c"), 4), -1);
    // The Windows path names main.c of this project on this host.
    EXPECT_EQ(P().BookmarkLineFor(W("main.c"), 1), 7);

    // Only the first of the two equal entries goes; the last one, util.c:2, takes its place at key
    // 1.
    P().RemoveBookmark("C:\\w\\main.c", 7);
    EXPECT_EQ(P().BookmarkCount(), 2);
    EXPECT_EQ(Read("w/demo.tvp", "bookmarks", "1"), W("util.c") + ":2");
}

TEST_F(WorkspaceSectionsTest, BreakpointChangesRebuildTheListKeepingOnlyValidEntries)
{
    // This file exists on disk but is not a source of the project, so it shows that existing alone
    // does not make an entry valid.
    Write("w/other.c", "\n");
    WriteBreakpoints(
        {W("main.c") + ":03", W("gone.c") + ":4", "", W("other.c") + ":5", W("util.c") + ":8"});
    // The rebuild drops the missing file, the empty entry and the file that is not a source. Kept
    // entries retain their text, so ":03" is not rewritten as ":3".
    ASSERT_TRUE(P().AddBreakpoint(W("lib.h"), 9));
    EXPECT_EQ(Breakpoints(),
              QStringList({W("main.c") + ":03", W("util.c") + ":8", W("lib.h") + ":9"}));

    // The line compares as a number, the path exactly.
    ASSERT_TRUE(P().RemoveBreakpoint(W("main.c"), 3));
    // The differing case matches nothing, and that still returns true; util.c:8 is in the list
    // afterwards.
    ASSERT_TRUE(P().RemoveBreakpoint(W("UTIL.C"), 8));
    EXPECT_EQ(Breakpoints(), QStringList({W("util.c") + ":8", W("lib.h") + ":9"}));

    // Adding one already there moves it to the end rather than doubling it.
    ASSERT_TRUE(P().AddBreakpoint(W("util.c"), 8));
    EXPECT_EQ(Breakpoints(), QStringList({W("lib.h") + ":9", W("util.c") + ":8"}));
    // No key 3 may remain from the longer list the rebuild started with.
    EXPECT_EQ(Keys("w/demo.tvp", "breakpoints"), QStringList({"1", "2", "count"}));

    EXPECT_EQ(P().LineOfBreakpoint(2), 8);
    // The directory keeps its trailing slash, so directory and name joined give the full path
    // again.
    EXPECT_EQ(P().DirectoryOfBreakpoint(2), W(""));
    EXPECT_EQ(P().NameOfBreakpoint(2), "util.c");
    // Unlike RemoveBreakpoint, this lookup ignores the case of the path.
    EXPECT_TRUE(P().HasBreakpoint(W("UTIL.c"), 8));
    EXPECT_FALSE(P().HasBreakpoint(W("util.c"), 9));

    // The empty entry is included in count, so number 2 is within range and yet has neither a path
    // nor a line.
    WriteBreakpoints({W("util.c") + ":1", ""});
    EXPECT_EQ(P().BreakpointAt(2), std::nullopt);
    EXPECT_EQ(P().LineOfBreakpoint(2), -1);
    EXPECT_EQ(P().BreakpointLineFor(W("util.c"), 2), -1);
    EXPECT_EQ(P().BreakpointLineFor(W("util.c"), 1), 1);

    ASSERT_TRUE(P().ClearBreakpoints());
    EXPECT_EQ(P().BreakpointCount(), 0);
    // Clearing leaves the section in place with its count key alone.
    EXPECT_EQ(Keys("w/demo.tvp", "breakpoints"), QStringList{"count"});
}

TEST_F(WorkspaceSectionsTest, RemoveBreakpointsOfFileEndsEvenWhenTheWriteFails)
{
    WriteBreakpoints({W("main.c") + ":1", W("util.c") + ":2", W("main.c") + ":5"});
    // A hook result of 0 makes the save fail, while the -1 returned in the next test lets it go
    // through.
    Host::SetAtomicWriteFaultForTesting([](const QString&) { return 0; });
    // Removing one entry at a time until none is left would loop forever here, because no removal
    // ever reaches the file.
    EXPECT_FALSE(P().RemoveBreakpointsOfFile(W("main.c")));
    Host::SetAtomicWriteFaultForTesting({});
    // A failed write leaves the whole list as it was, not partly removed.
    EXPECT_EQ(P().BreakpointCount(), 3);

    ASSERT_TRUE(P().RemoveBreakpointsOfFile(W("main.c")));
    EXPECT_EQ(Breakpoints(), QStringList{W("util.c") + ":2"});
}

TEST_F(WorkspaceSectionsTest, SettingAFilesBreakpointsIsOneRewriteHoweverManyLines)
{
    WriteBreakpoints({W("main.c") + ":1", W("util.c") + ":2", W("main.c") + ":5"});
    QList<int> lines;
    // Descending numbers show that the lines are stored in the order given and not sorted.
    for (int line = 1000; line >= 1; --line) {
        lines << line;
    }
    lines << 7;  // asked twice, stored once
    int saves = 0;
    Host::SetAtomicWriteFaultForTesting([&saves](const QString&) {
        ++saves;
        return -1;
    });
    // The result is kept until the hook is cleared: a failing ASSERT_TRUE returns at once and
    // would leave a hook that refers to the local counter.
    const bool set = P().SetBreakpointsOfFile(W("main.c"), lines);
    Host::SetAtomicWriteFaultForTesting({});
    ASSERT_TRUE(set);
    EXPECT_EQ(saves, 1);
    const QStringList entries = P().BreakpointEntries();
    // One entry of util.c plus 1000 of main.c; the old main.c:1 and main.c:5 are replaced, not
    // added to.
    ASSERT_EQ(entries.size(), 1001);
    EXPECT_EQ(entries.first(), W("util.c") + ":2");  // the other file's entry is kept
    EXPECT_EQ(entries[1], W("main.c") + ":1000");
    EXPECT_EQ(entries.last(), W("main.c") + ":1");

    // None before and none after: nothing to write.
    saves = 0;
    Host::SetAtomicWriteFaultForTesting([&saves](const QString&) {
        ++saves;
        return -1;
    });
    EXPECT_TRUE(P().SetBreakpointsOfFile(W("lib.h"), {}));
    Host::SetAtomicWriteFaultForTesting({});
    EXPECT_EQ(saves, 0);
}

TEST_F(WorkspaceSectionsTest, BreakpointsInASourceOutsideTheProjectSurvive)
{
    Write("ext/ext.c", "\n");
    // The file has to be listed as a source first, or the rebuild in AddBreakpoint would drop its
    // entry.
    ASSERT_TRUE(P().AddSource(Path("ext/ext.c")));
    ASSERT_TRUE(P().AddBreakpoint(Path("ext/ext.c"), 4));
    ASSERT_TRUE(P().AddBreakpoint(W("main.c"), 1));
    // Reopening makes the load check the entries again, and it must not move this path into the
    // project directory.
    m_ws.CloseWorkspace();
    ASSERT_TRUE(m_ws.OpenWorkspace(Path("w"), "demo"));
    EXPECT_EQ(Breakpoints(), QStringList({Path("ext/ext.c") + ":4", W("main.c") + ":1"}));
}

TEST_F(WorkspaceSectionsTest, LoadRelocatesBreakpointsOfAMovedProject)
{
    m_ws.CloseWorkspace();
    // The file stays in the source list but is gone from disk, so its breakpoint cannot be
    // relocated.
    QFile::remove(W("util.c"));
    // Windows and Unix paths are both reduced to their file name and looked up in the project:
    // main.c:12 is moved, main.c:20 already fits, util.c has no file and x.c is unknown.
    WriteBreakpoints({"c:\\old\\main.c:12", "/old/util.c:3", W("main.c") + ":20", "/old/x.c:1"});
    ASSERT_TRUE(m_ws.OpenWorkspace(Path("w"), "demo"));
    EXPECT_EQ(Breakpoints(), QStringList({W("main.c") + ":12", W("main.c") + ":20"}));
}

TEST_F(WorkspaceSectionsTest, OpenFilesAreNotedOnceAndRestoredWithoutVanishedOnes)
{
    m_ws.NoteOpenFile(W("main.c"));
    m_ws.NoteOpenFile(W("MAIN.C"));
    m_ws.NoteOpenFile(W("util.c"));
    m_ws.NoteOpenFile(W("lib.h"));
    EXPECT_EQ(P().OpenFiles(), QStringList({W("main.c"), W("util.c"), W("lib.h")}));
    m_ws.NoteClosedFile(W("util.c"));
    EXPECT_EQ(P().OpenFiles(), QStringList({W("main.c"), W("lib.h")}));
    // The keys of this section start at 0, so key 1 is the second of the two files left.
    EXPECT_EQ(Read("w/demo.tvp", "OpenFiles", "1"), W("lib.h"));

    // Reopening: the editor notes each file it opens, which must not change the list.
    QFile::remove(W("main.c"));
    bool restoring = false;
    WorkspaceHooks hooks;
    hooks.openDocument = [&](const QString& path) {
        m_opened << path;
        restoring = m_ws.RestoringOpenFiles();
        // At any other time this call would add util.c to the list; during a restore it has to be
        // ignored.
        m_ws.NoteOpenFile(W("util.c"));
    };
    m_ws.SetHooks(hooks);
    m_opened.clear();
    m_ws.RestoreOpenFiles();
    EXPECT_EQ(m_opened, QStringList{W("lib.h")});
    EXPECT_TRUE(restoring);
    EXPECT_FALSE(m_ws.RestoringOpenFiles());
    EXPECT_EQ(P().OpenFiles(), QStringList{W("lib.h")});
}

TEST_F(WorkspaceSectionsTest, HardwareBreakpointsLoadOnceAndCloseWithTheWorkspace)
{
    m_ws.CloseWorkspace();
    // Entries here count from 0, and the empty one at key 1 is skipped although count includes it.
    Write("w/demo.tvp", "[source file]\r\ncount=1\r\n1=main.c\r\n[HwBreakpoints]\r\ncount=3\r\n"
                        "0=[XDATA]0x10\r\n1=\r\n2=[IDATA]5\r\n");
    ASSERT_TRUE(m_ws.OpenWorkspace(Path("w"), "demo"));
    EXPECT_EQ(m_ws.HwBreakpoints(), QStringList({"[XDATA]0x10", "[IDATA]5"}));

    // A reload of the project (after adding a file) does not add them a second time.
    m_ws.HwBreakpoints().removeFirst();
    ASSERT_TRUE(m_ws.AddFiles({W("util.c")}));
    EXPECT_EQ(m_ws.HwBreakpoints(), QStringList{"[IDATA]5"});
    // Adding a file also saves the list held in memory, so the entry removed there is gone from
    // the project file too.
    EXPECT_EQ(Read("w/demo.tvp", "HwBreakpoints", "count"), "1");

    // A direct call appends what the file holds without checking for duplicates, hence the same
    // entry twice.
    m_ws.LoadHwBreakpoints();
    EXPECT_EQ(m_ws.HwBreakpoints(), QStringList({"[IDATA]5", "[IDATA]5"}));
    m_ws.HwBreakpoints() = {"[XDATA]7"};
    // Closing writes the list to the project file before emptying it; the other order would lose
    // the entry.
    EXPECT_EQ(m_ws.CloseWorkspace(), 0);
    EXPECT_TRUE(m_ws.HwBreakpoints().isEmpty());
    EXPECT_EQ(Read("w/demo.tvp", "HwBreakpoints", "0"), "[XDATA]7");
}

TEST_F(WorkspaceSectionsTest, NothingIsWrittenWithoutAnOpenWorkspace)
{
    m_ws.CloseWorkspace();
    const QString cwd = QDir::currentPath();
    // With the project directory as the current one, a stray write to a relative path would land
    // where the listing below finds it.
    ASSERT_TRUE(QDir::setCurrent(Path("w")));
    EXPECT_FALSE(P().AddWatchExpression("x"));
    EXPECT_FALSE(P().AddBreakpoint(W("main.c"), 1));
    EXPECT_FALSE(P().AddSource(W("main.c")));
    m_ws.NoteOpenFile(W("main.c"));
    EXPECT_TRUE(m_ws.SaveWorkspace());
    EXPECT_EQ(P().WatchCount(), 0);
    QDir::setCurrent(cwd);
    // Hidden files are listed too, because a project file with an empty name would be called
    // ".tvp".
    EXPECT_EQ(QDir(Path("w")).entryList({"*.tvp"}, QDir::Files | QDir::Hidden),
              QStringList{"demo.tvp"});
}

}  // namespace
