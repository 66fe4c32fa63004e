// The workspace and file commands: open, close, the recent list, the command line, adding and
// removing files.
#include "WorkspaceTestSupport.h"

#include "host/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// Makes a directory the current one while it lives.
class CCurrentDirectory {
public:
    // Relative paths given to the code under test resolve against the process-wide current
    // directory, so a test that uses them has to switch it first.
    explicit CCurrentDirectory(const QString& path) { QDir::setCurrent(path); }
    // Runs also when a failed ASSERT returns early from the test, so the changed directory does
    // not leak into the tests that follow in the same process.
    ~CCurrentDirectory() { QDir::setCurrent(m_previous); }

private:
    // A default member initializer runs before the constructor body, so this holds the directory
    // from before the switch. Assigned after setCurrent() it would hold the new path, and the
    // destructor would restore nothing.
    QString m_previous = QDir::currentPath();
};

class WorkspaceCommandsTest : public WorkspaceTest {
protected:
    // Reads the stored list straight from the ini, so a test sees what reached the disk and not
    // the list in memory. n counts from 1 while OpenRecent() and Entry() count from 0: RTS2 is
    // entry 1. A key that is absent reads as an empty string.
    QString RecentKey(int n) const
    {
        return CProfileFile::ReadString(m_settings.m_SystemPath + "brisolt.ini",
                                        "Recently Workspace List", QStringLiteral("RTS%1").arg(n));
    }
    // Selects the first node with this text anywhere in the file view.
    void Select(const QString& text)
    {
        const auto& nodes = m_ws.FileView().Nodes();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].text == text) {
                // The selection takes positions in Nodes(), the same indexes that Find() returns.
                m_ws.FileView().SetSelection({static_cast<int>(i)});
                return;
            }
        }
        // FAIL() returns from this helper alone and compiles only in a void function. The calling
        // test runs on, with whatever was selected before.
        FAIL() << "no node " << text.toStdString();
    }
};

TEST_F(WorkspaceCommandsTest, CloseAsksBeforeStoppingTheDebuggerUnlessAMacroRuns)
{
    // ForLibrary=1 makes this a library project, so the end of the test can check that closing
    // resets that flag too.
    OpenProject("w", "demo", {"[Option]", "ForLibrary=1"});
    EXPECT_TRUE(m_ws.IsOpen());
    EXPECT_TRUE(m_ws.IsLibraryProject());
    bool session = true;
    QStringList calls;
    WorkspaceHooks hooks;
    // The hooks capture the locals by reference, so the test can change their answers between
    // closes without setting the hooks again.
    hooks.debugSessionActive = [&] { return session; };
    hooks.endDebugSession = [&] {
        calls << "end";
        session = false;
    };
    bool documentsClose = true;
    hooks.closeAllDocuments = [&] {
        calls << "close documents";
        return documentsClose;
    };
    m_ws.SetHooks(hooks);

    // The single scripted answer is No. CloseWorkspace() then returns 1, its result for a
    // workspace left open, and the empty call list shows that the question comes before any
    // document is touched.
    m_ui.ScriptAnswers({false});
    EXPECT_EQ(m_ws.CloseWorkspace(), 1);
    EXPECT_EQ(m_ui.Questions(), QStringList{"This command will stop debugger."});
    EXPECT_TRUE(m_ws.IsOpen());
    EXPECT_TRUE(calls.isEmpty());

    // A document the user keeps open (Cancel on its save question) keeps everything.
    m_ui.SetMacroRunning(true);
    // With a macro running the debugger question is skipped and the documents are closed first.
    // Their refusal ends the command before endDebugSession, which is why one call is recorded and
    // the session is still active.
    documentsClose = false;
    EXPECT_EQ(m_ws.CloseWorkspace(), 1);
    EXPECT_EQ(calls, QStringList({"close documents"}));
    EXPECT_TRUE(session);
    EXPECT_TRUE(m_ws.IsOpen());
    EXPECT_FALSE(m_ws.FileView().IsEmpty());

    calls.clear();
    documentsClose = true;
    // Changed in the settings alone, without a save. The value read back from demo.tvp at the end
    // shows that a successful close writes the settings out before it drops the workspace.
    m_settings.m_EMULROM = "1";
    EXPECT_EQ(m_ws.CloseWorkspace(), 0);
    // The questions add up over the whole test: still one means that neither close under the macro
    // asked.
    EXPECT_EQ(m_ui.Questions().size(), 1);
    // The order matters: ending the session first would lose it even when a document then refuses
    // to close.
    EXPECT_EQ(calls, QStringList({"close documents", "end"}));
    EXPECT_FALSE(m_ws.IsOpen());
    EXPECT_FALSE(m_ws.IsLibraryProject());
    EXPECT_TRUE(m_ws.FileView().IsEmpty());
    EXPECT_EQ(Read("w/demo.tvp", "Option", "EMULROM"), "1");
}

TEST_F(WorkspaceCommandsTest, RecentListKeepsFiveMostRecentFirst)
{
    for (int i = 1; i <= 6; ++i) {
        OpenProject(QStringLiteral("p%1").arg(i), "demo", {"[source file]", "count=0"});
    }
    // After six opens the list is p6, p5, p4, p3, p2, with p1 pushed out. Opening p3 again moves
    // it to the front instead of adding a second entry, which gives p3, p6, p5, p4, p2.
    OpenProject("p3", "demo", {"[source file]", "count=0"});
    const QStringList expected{"p3", "p6", "p5", "p4", "p2"};
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(RecentKey(n), Path(expected[n - 1] + "/demo.tvp"));
    }
    EXPECT_EQ(RecentKey(6), "");
}

TEST_F(WorkspaceCommandsTest, OpenRecentOpensTheEntryAndIgnoresWhatCannotBeOpened)
{
    // RTS1 is left out on purpose: entry 0 is then empty, entry 1 is a real workspace and entry 2
    // points into a directory that does not exist.
    Write("system/brisolt.ini", ("[Recently Workspace List]\r\nRTS2=" + Path("r/my.demo.tvp") +
                                 "\r\nRTS3=" + Path("gone/x.tvp") + "\r\n")
                                    .toUtf8());
    Write("r/my.demo.tvp", "[source file]\r\ncount=1\r\n1=main.c\r\n");
    // Built after the ini is written, so that it works with this list; the fixture's own workspace
    // was there before.
    CWorkspace ws(m_settings, m_ui);

    EXPECT_FALSE(ws.OpenRecent(0));  // an empty entry does nothing
    // A refused entry must leave no trace: no open workspace, no file created at its path and, as
    // the last check shows, no message.
    EXPECT_FALSE(ws.OpenRecent(2));
    EXPECT_FALSE(ws.IsOpen());
    EXPECT_FALSE(QFile::exists(Path("gone/x.tvp")));

    ASSERT_TRUE(ws.OpenRecent(1));
    // Only the last extension is cut from the name, so the dot inside "my.demo" survives.
    EXPECT_EQ(ws.Main().m_name, "my.demo");
    EXPECT_EQ(ws.Main().m_sources, QStringList{"main.c"});
    // Opening by way of the list moves the entry from RTS2 to RTS1.
    EXPECT_EQ(RecentKey(1), Path("r/my.demo.tvp"));
    EXPECT_TRUE(m_ui.Messages().isEmpty());
}

TEST_F(WorkspaceCommandsTest, RecentDisplayNamesAreShortened)
{
    CRecentWorkspaceList list(Path("system/brisolt.ini"));
    // A path that fits is shown whole. The second one, 40 characters long, keeps its first
    // directory and its file name around "...". In the third the file name alone is too long, so
    // the directories are dropped and the name is cut to 30 characters, losing its extension.
    const struct {
        QString path;
        QString shown;
    } rows[] = {
        {"/w/demo.tvp", "/w/demo.tvp"},
        {"/home/someone/projects/firmware/demo.tvp", "/home/.../demo.tvp"},
        {"/a/" + QString(40, 'x') + ".tvp", QString(30, 'x')},
    };
    for (const auto& r : rows) {
        // A new path goes to the front, so entry 0 is the row just added, whatever the earlier
        // rows left behind.
        list.Add(r.path);
        EXPECT_EQ(list.DisplayName(0), r.shown);
        EXPECT_LE(list.DisplayName(0).size(), CRecentWorkspaceList::kDisplayLength);
    }
}

TEST_F(WorkspaceCommandsTest, CommandLineOpensWorkspaceFilesOnly)
{
    // The upper-case extension is deliberate: the file must be recognised as a workspace in any
    // letter case, while name, path and recent entry keep the spelling given.
    Write("c/Demo.TVP", "[source file]\r\ncount=1\r\n1=a.c\r\n");
    EXPECT_FALSE(m_ws.OpenFromCommandLine(Path("c/main.c")));
    EXPECT_FALSE(m_ws.IsOpen());
    EXPECT_TRUE(m_ws.OpenFromCommandLine(Path("c/Demo.TVP")));
    EXPECT_EQ(m_ws.Main().m_name, "Demo");
    EXPECT_EQ(m_ws.Main().m_directory, Path("c/"));
    EXPECT_EQ(m_ws.Main().m_sources, QStringList{"a.c"});
    EXPECT_EQ(RecentKey(1), Path("c/Demo.TVP"));
}

TEST_F(WorkspaceCommandsTest, OpeningAnotherWorkspaceClosesAndSavesTheFirst)
{
    OpenProject("a", "a", {"[HwBreakpoints]", "count=1", "0=[XDATA]1"});
    // Changed in memory and not saved here. Opening "b" has to close "a" first, and that close
    // writes the entry under key 1, next to key 0 from the file.
    m_ws.HwBreakpoints() << "[IDATA]2";
    OpenProject("b", "b", {"[source file]", "count=0"});
    EXPECT_EQ(Read("a/a.tvp", "HwBreakpoints", "1"), "[IDATA]2");
    EXPECT_TRUE(m_ws.HwBreakpoints().isEmpty());
    // The list belongs to the workspace object, which outlives the switch. If it were not cleared,
    // the breakpoints of "a" would be saved into b.tvp.
    EXPECT_EQ(Read("b/b.tvp", "HwBreakpoints", "count"), "");
}

TEST_F(WorkspaceCommandsTest, AddFilesAddsToTheTargetAndDeletesStaleObjects)
{
    Write("lib/util.tvp", "[source file]\r\ncount=0\r\n[Option]\r\nForLibrary=1\r\n");
    OpenProject("w", "demo", {"[source file]", "count=1", "1=main.c"});
    ASSERT_TRUE(m_ws.AddExistingLibrary(Path("lib/util.tvp")));
    // One object for each case: new.rel belongs to a source about to be added, new.obj has another
    // extension, main.rel belongs to a source already listed and lib/u.rel to a library source.
    for (const char* object : {"w/new.rel", "w/new.obj", "w/main.rel", "lib/u.rel"}) {
        Write(object, "obj");
    }

    // other/main.c lies in another directory, yet it counts as listed because the project has a
    // main.c. It is skipped without failing the call, and main.rel stays since nothing was added
    // for it.
    ASSERT_TRUE(m_ws.AddFiles({Path("w/new.c"), Path("other/main.c")}));
    EXPECT_EQ(m_ws.Main().m_sources, QStringList({"main.c", "new.c"}));  // main.c is there
    EXPECT_FALSE(QFile::exists(Path("w/new.rel")));
    EXPECT_TRUE(QFile::exists(Path("w/new.obj")));
    EXPECT_TRUE(QFile::exists(Path("w/main.rel")));

    // The selection decides the target. With the library's node selected, u.c goes into util.tvp,
    // under a name relative to the library's directory, and the main project is left alone.
    Select("util");
    ASSERT_TRUE(m_ws.AddFiles({Path("lib/u.c")}));
    EXPECT_EQ(m_ws.Library(0).m_sources, QStringList{"u.c"});
    EXPECT_EQ(Read("lib/util.tvp", "source file", "1"), "u.c");
    EXPECT_FALSE(QFile::exists(Path("lib/u.rel")));
    // Find() looks for a text below the given parent and returns -1 when there is none. The nested
    // calls walk from node 0, the project, down to the library and then to its sources.
    const int library = m_ws.FileView().Find(m_ws.FileView().Find(0, "Library Project"), "util");
    EXPECT_NE(m_ws.FileView().Find(m_ws.FileView().Find(library, "Source Files"), "u.c"), -1);
}

TEST_F(WorkspaceCommandsTest, AddedPathsAreCleanedAndTheirDirectoryComparedExactly)
{
    // "W" is another directory than the project's "w" here, with its own util.c.
    for (const char* file : {"w/x.c", "w/y.c", "w/main.c", "w/util.c", "w/sub/z.c", "W/util.c"}) {
        // The spellings on disk matter, since a chosen name is matched against them. This needs a
        // file system that tells "w" from "W".
        Write(file, "\n");
    }
    OpenProject("w", "demo", {"[source file]", "count=0"});
    CCurrentDirectory inProject(Path("w"));
    // A file directly in the project directory is stored by name, one anywhere else by its full
    // cleaned path. So "../w/y.c" becomes "y.c", while "sub/../sub/z.c" loses its detour but keeps
    // the path.
    const struct {
        const char* name;
        QString chosen;
        QString stored;
    } rows[] = {
        {"dot segment", "./x.c", "x.c"},
        {"parent segment back into the project", "../w/y.c", "y.c"},
        {"sub-directory reached through a parent segment", "sub/../sub/z.c", Path("w/sub/z.c")},
        {"directory differing only in letter case", Path("W/util.c"), Path("W/util.c")},
        {"name that exists only in another letter case", Path("w/MAIN.C"), "main.c"},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(m_ws.AddFiles({r.chosen})) << r.name;
        // last() needs a list that is not empty, so an empty one has to end the test here.
        ASSERT_FALSE(m_ws.Main().m_sources.isEmpty());
        EXPECT_EQ(m_ws.Main().m_sources.last(), r.stored) << r.name;
    }
    // The absolute path must come back unchanged and not be redirected to the project's own
    // util.c, which differs in the directory's letter case alone.
    EXPECT_EQ(m_ws.Main().SourcePath(Path("W/util.c")), Path("W/util.c"));
    EXPECT_TRUE(m_ui.Messages().isEmpty());
}

TEST_F(WorkspaceCommandsTest, StaleObjectIsTheSourceWithoutItsLastExtension)
{
    OpenProject("w", "demo", {"[source file]", "count=0"});
    Write("w/hello.world.c", "\n");
    m_ui.SetDefaultAnswer(true);  // AddNewFile of an existing file: create it anew
    // The rows depend on their order: the first adds the source, the second removes it and the
    // third can then add it again.
    const struct {
        const char* name;
        std::function<bool()> command;
    } rows[] = {
        {"AddFiles", [&] { return m_ws.AddFiles({Path("w/hello.world.c")}); }},
        {"RemoveSelectedFiles",
         [&] {
             Select("hello.world.c");
             return m_ws.RemoveSelectedFiles();
         }},
        {"AddNewFile", [&] { return m_ws.AddNewFile("hello.world.c"); }},
    };
    for (const auto& r : rows) {
        // Both objects are written anew for each row, because the command before has deleted one.
        // Cutting "hello.world.c" at its first dot would hit hello.rel, the object of another
        // source.
        Write("w/hello.rel", "another source's object");
        Write("w/hello.world.rel", "obj");
        ASSERT_TRUE(r.command()) << r.name;
        EXPECT_FALSE(QFile::exists(Path("w/hello.world.rel"))) << r.name;
        EXPECT_TRUE(QFile::exists(Path("w/hello.rel"))) << r.name;
    }
}

TEST_F(WorkspaceCommandsTest, FifosNamedLikeItsFilesHangNothing)
{
    const QString profile = m_settings.m_SystemPath + "brisolt.ini";
    const QString optionIni = m_settings.m_SystemPath + "option.ini";
    // Opening a FIFO for reading blocks until a writer appears, so the commands have to look at
    // the file type before they open. The FIFOs are in place before the workspace is built, so its
    // own start meets them too.
    CFifoWatchdog fifos({profile, optionIni, Path("f/demo.tvp")});
    ASSERT_TRUE(fifos.Made());
    CWorkspace ws(m_settings, m_ui);

    ws.OpenFromCommandLine(Path("f/demo.tvp"));
    EXPECT_FALSE(ws.OpenWorkspace(Path("f"), "demo"));
    EXPECT_FALSE(ws.IsOpen());
    const QString tvpMessage = "Cannot open " + Path("f/demo.tvp") + ": not a regular file";
    EXPECT_EQ(m_ui.Messages(), QStringList({tvpMessage, tvpMessage}));

    // The recent list cannot be read: the workspace opens, the list is kept in memory only.
    ASSERT_EQ(ws.NewWorkspace("demo", Path("w"), false), CWorkspace::CreateResult::Created);
    EXPECT_EQ(ws.RecentList().Entry(0), Path("w/demo.tvp"));
    // The first two messages are the refusals above, so mid(2) leaves what came after them.
    EXPECT_EQ(m_ui.Messages().mid(2),
              QStringList{"Cannot open " + profile + ": not a regular file"});
    EXPECT_TRUE(ws.SaveWorkspace());
    EXPECT_EQ(ws.CloseWorkspace(), 0);
    // Works from the entry in memory, as nothing could be stored in the ini.
    EXPECT_TRUE(ws.OpenRecent(0));
    EXPECT_EQ(ws.Main().m_name, "demo");

    EXPECT_FALSE(fifos.Released());
    for (const QString& path : {profile, optionIni, Path("f/demo.tvp")}) {
        // A save that renames a finished file over its target would have replaced the FIFO by a
        // regular file, so the paths must still hold something that is not one.
        EXPECT_TRUE(QFileInfo::exists(path) && !QFileInfo(path).isFile()) << path.toStdString();
    }
}

TEST_F(WorkspaceCommandsTest, MoreThanAHundredSourcesAreRefused)
{
    OpenProject("w", "demo", {"[source file]", "count=0"});
    QStringList paths;
    // 102 paths against a limit of 100 leave two over. The call still succeeds for those that fit,
    // and it reports the limit once, not once for each file refused.
    for (int i = 0; i < 102; ++i) {
        paths << Path(QStringLiteral("w/s%1.c").arg(i));
    }
    EXPECT_TRUE(m_ws.AddFiles(paths));
    EXPECT_EQ(m_ws.Project().SourceCount(), 100);
    EXPECT_EQ(Read("w/demo.tvp", "source file", "count"), "100");
    EXPECT_EQ(m_ui.Messages(), QStringList{"Cannot add more than 100 source files!"});
    // The limit is checked before the file is written, so a refused extra.c must not appear on
    // disk.
    EXPECT_FALSE(m_ws.AddNewFile("extra.c"));
    EXPECT_FALSE(QFile::exists(Path("w/extra.c")));
    // A file already listed is no addition.
    EXPECT_TRUE(m_ws.AddNewFile("s5.c"));
    EXPECT_EQ(m_ws.Project().SourceCount(), 100);
}

TEST_F(WorkspaceCommandsTest, AddNewFileWritesItsFirstLineOrKeepsAnExistingFile)
{
    OpenProject("w", "demo", {"[source file]", "count=0"});
    Write("w/boot.rel", "obj");
    ASSERT_TRUE(m_ws.AddNewFile("main.c"));
    ASSERT_TRUE(m_ws.AddNewFile("boot.asm"));
    // The comment mark follows the extension, "//" for .c and ";" for .asm, and the name is
    // written without its extension.
    EXPECT_EQ(Bytes("w/main.c"), "// File : main \n");
    EXPECT_EQ(Bytes("w/boot.asm"), "; File : boot \n");
    EXPECT_FALSE(QFile::exists(Path("w/boot.rel")));
    EXPECT_EQ(m_opened, QStringList({Path("w/main.c"), Path("w/boot.asm")}));

    Write("w/Keep.c", "int kept;\n");
    // Used up in order: No answers the question about keep.c, Yes the one about boot.asm.
    m_ui.ScriptAnswers({false, true});
    ASSERT_TRUE(m_ws.AddNewFile("keep.c"));  // No: the existing file is added as it is
    EXPECT_EQ(Bytes("w/Keep.c"), "int kept;\n");
    ASSERT_TRUE(m_ws.AddNewFile("boot.asm"));  // Yes: created anew
    EXPECT_EQ(Bytes("w/boot.asm"), "; File : boot \n");
    EXPECT_EQ(m_ui.Questions(), QStringList({"Aleady Exist file.Do you create new file?",
                                             "Aleady Exist file.Do you create new file?"}));
    // Keep.c is listed in the spelling found on disk, not as typed, and boot.asm appears once
    // although it was added twice.
    EXPECT_EQ(m_ws.Main().m_sources, QStringList({"main.c", "boot.asm", "Keep.c"}));
}

TEST_F(WorkspaceCommandsTest, RemoveSelectedFilesClearsBreakpointsAndDeletesOwnObjectsOnly)
{
    Write("w/main.c", "\n");
    Write("ext/ext.c", "\n");
    for (const char* object : {"w/main.rel", "w/util.rel", "ext/ext.rel"}) {
        Write(object, "obj");
    }
    OpenProject("w", "demo",
                {"[source file]", "count=3", "1=main.c", "2=util.c", "3=" + Path("ext/ext.c"),
                 "[HwBreakpoints]", "count=1", "0=[XDATA]1"});
    ASSERT_TRUE(m_ws.Project().AddBreakpoint(Path("w/main.c"), 3));
    bool marksCleared = false;
    WorkspaceHooks hooks;
    hooks.clearBreakpointMarks = [&] { marksCleared = true; };
    m_ws.SetHooks(hooks);

    CFileView& view = m_ws.FileView();
    const int sources = view.Find(0, "Source Files");
    // The folder node is selected along with two files and must be passed over: taking it for its
    // contents would remove util.c as well. ext.c is found by its full path, the text of a source
    // outside the project directory.
    view.SetSelection(
        {view.Find(sources, "main.c"), view.Find(sources, Path("ext/ext.c")), sources});
    ASSERT_TRUE(m_ws.RemoveSelectedFiles());
    EXPECT_TRUE(marksCleared);
    // Removing files clears the whole breakpoint list, and the hardware breakpoints with it,
    // although those name no source file.
    EXPECT_EQ(m_ws.Project().BreakpointCount(), 0);
    EXPECT_TRUE(m_ws.HwBreakpoints().isEmpty());
    EXPECT_EQ(m_ws.Main().m_sources, QStringList{"util.c"});
    EXPECT_FALSE(QFile::exists(Path("w/main.rel")));
    EXPECT_TRUE(QFile::exists(Path("w/util.rel")));
    // The object beside a source outside the project directory is kept, even though that source
    // was removed from the project.
    EXPECT_TRUE(QFile::exists(Path("ext/ext.rel")));
    // The folder is looked up again because removing nodes can shift the indexes taken before.
    EXPECT_EQ(view.Find(view.Find(0, "Source Files"), "main.c"), -1);
}

}  // namespace
