// The workspace file format: what a new project writes, the numbering of the lists, the settings
// override on load, saving through atomic writes, and files written on Windows.
#include "WorkspaceTestSupport.h"

#include "devices/DeviceTable.h"
#include "host/AtomicFile.h"
#include "host/ProfileFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using Result = CWorkspace::CreateResult;

namespace {

// The order counts: the list is compared with the keys in the order in which they stand in the
// file.
const QStringList kSettingsKeys{"CompilerPath", "Device",  "CompilerOption", "LinkerPath",
                                "LinkerOption", "AsmPath", "AsmOption"};

class WorkspaceFileTest : public WorkspaceTest {};

TEST_F(WorkspaceFileTest, NewWorkspaceWritesSectionsAndOptionKeysInOrder)
{
    // The second round starts with the first project still open. Each uses its own directory, so
    // no existing file is met and no question is asked.
    for (const bool library : {false, true}) {
        const QString dir = library ? "lib" : "w";
        ASSERT_EQ(m_ws.NewWorkspace("demo", Path(dir), library), Result::Created);
        const QString file = dir + "/demo.tvp";
        EXPECT_EQ(Lines(file).mid(0, 5), QStringList({"[target file]", "1=demo.exe",
                                                      "[source file]", "count=0", "[Option]"}));
        // ForLibrary is written for a library alone, and its place is between the tool settings
        // and CompilerStyle, so it has to be added at this point.
        QStringList keys = kSettingsKeys;
        if (library) {
            keys << "ForLibrary";
        }
        keys << "CompilerStyle"
             << "BackupType"
             << "EMULROM"
             << "EMULRAM"
             << "EMULRESET"
             << "EMULCLOCK"
             << "SERIALRADIO";
        EXPECT_EQ(Keys(file, "Option"), keys);
        EXPECT_EQ(Read(file, "Option", "Device"), "-G DO80Z520");
        EXPECT_EQ(Read(file, "Option", "CompilerStyle"), "2");
        EXPECT_EQ(m_ws.IsLibraryProject(), library);
        EXPECT_EQ(m_ws.Main().m_directory, Path(dir) + "/");
        // The same entry is index 0 in memory and RTS1 in the ini.
        EXPECT_EQ(m_ws.RecentList().Entry(0), Path(file));
        EXPECT_EQ(CProfileFile::ReadString(m_settings.m_SystemPath + "brisolt.ini",
                                           "Recently Workspace List", "RTS1"),
                  Path(file));
    }
}

TEST_F(WorkspaceFileTest, NewWorkspaceAsksBeforeReplacingAndNeedsAName)
{
    // The name is checked before anything is written; an empty one would otherwise give a file
    // called just ".tvp".
    EXPECT_EQ(m_ws.NewWorkspace("", Path("w"), false), Result::NameMissing);
    EXPECT_EQ(m_ui.Messages(), QStringList{"Insert Project Name"});
    EXPECT_FALSE(QFile::exists(Path("w/.tvp")));

    // A different workspace is open while demo is asked about, so that answering No can be seen to
    // leave it open.
    OpenProject("old", "old", {"[source file]", "count=1", "1=a.c"});
    // The old file has a source and a watch list, neither of which a new project has. Anything
    // carried over would show.
    const QByteArray existing =
        "[source file]\r\ncount=1\r\n1=main.c\r\n[watch]\r\ncount=1\r\n1=x\r\n";
    Write("w/demo.tvp", existing);

    m_ui.ScriptAnswers({false});
    // No gives Abandoned and must leave the existing file the same byte for byte.
    EXPECT_EQ(m_ws.NewWorkspace("demo", Path("w"), false), Result::Abandoned);
    EXPECT_EQ(m_ui.Questions(), QStringList{"Aleady exist project.Do you create new project?"});
    EXPECT_EQ(Bytes("w/demo.tvp"), existing);
    EXPECT_EQ(m_ws.Main().m_name, "old");  // the open workspace stays as it was

    // Yes creates a new project: nothing of the old file's lists comes back.
    m_ui.ScriptAnswers({true});
    EXPECT_EQ(m_ws.NewWorkspace("demo", Path("w"), false), Result::Created);
    EXPECT_EQ(Lines("w/demo.tvp").mid(0, 5),
              QStringList({"[target file]", "1=demo.exe", "[source file]", "count=0", "[Option]"}));
    EXPECT_FALSE(QString::fromUtf8(Bytes("w/demo.tvp")).contains("[watch]"));
    EXPECT_EQ(m_ws.Main().m_name, "demo");
}

TEST_F(WorkspaceFileTest, ListsNumberFromOneOrFromZero)
{
    ASSERT_EQ(m_ws.NewWorkspace("demo", Path("w"), false), Result::Created);
    CProjectFile& p = m_ws.Project();
    p.AddWatchExpression("a");
    p.AddWatchExpression("b");
    p.AddBookmark(Path("w/main.c"), 3);
    m_ws.NoteOpenFile(Path("w/main.c"));
    m_ws.NoteOpenFile(Path("w/util.c"));
    // Replaces the list in memory; the file gets it with the next save.
    m_ws.HwBreakpoints() = {"[XDATA]0x10", "[IDATA]20"};
    ASSERT_TRUE(m_ws.SaveWorkspace());

    const QString f = "w/demo.tvp";
    // Watch expressions and bookmarks are numbered from 1 with `count` first; open files and
    // hardware breakpoints are numbered from 0.
    EXPECT_EQ(Keys(f, "watch"), QStringList({"count", "1", "2"}));
    EXPECT_EQ(Keys(f, "bookmarks"), QStringList({"count", "1"}));
    // Open files write each entry before `count`, which a new section therefore follows.
    EXPECT_EQ(Keys(f, "OpenFiles"), QStringList({"0", "count", "1"}));
    EXPECT_EQ(Keys(f, "HwBreakpoints"), QStringList({"0", "1", "count"}));
    EXPECT_EQ(Read(f, "HwBreakpoints", "1"), "[IDATA]20");
    // A bookmark is stored as path and line, joined by a colon.
    EXPECT_EQ(Read(f, "bookmarks", "1"), Path("w/main.c") + ":3");

    // Fewer hardware breakpoints: the keys left over are deleted, the rest renumbered from 0.
    m_ws.HwBreakpoints() = {"[IDATA]20"};
    ASSERT_TRUE(m_ws.SaveHwBreakpoints());
    // The order shows how the section is rewritten: `count` keeps its place from the first save,
    // while the entries are deleted and written afresh behind it. Had key 0 been overwritten in
    // place, it would still come first.
    EXPECT_EQ(Keys(f, "HwBreakpoints"), QStringList({"count", "0"}));
    EXPECT_EQ(Read(f, "HwBreakpoints", "0"), "[IDATA]20");
    EXPECT_EQ(Read(f, "HwBreakpoints", "count"), "1");

    // A rewritten open-file list puts `count` after its entries.
    m_ws.NoteClosedFile(Path("w/main.c"));
    // Read back without a save in between: closing a file updates the list on disk at once, and
    // util.c moves from key 1 to key 0.
    EXPECT_EQ(Keys(f, "OpenFiles"), QStringList({"0", "count"}));
    EXPECT_EQ(Read(f, "OpenFiles", "0"), Path("w/util.c"));
}

TEST_F(WorkspaceFileTest, LoadRebuildsTheBreakpointSectionAtTheEnd)
{
    // The source must exist, because a breakpoint whose file has vanished is dropped on load.
    Write("w/main.c", "\n");
    const QString bp = "1=" + Path("w/main.c") + ":3";
    const QStringList head{"[source file]", "count=1", "1=main.c"};
    // Device is given here because a load writes the default back when it is empty or missing, and
    // that would change the lines compared below.
    const QStringList tail{"[Option]", "Device=-G DO80Z520", "[watch]", "count=1", "1=x"};
    // The section starts out in the middle, between head and tail. After the load it stands last,
    // with its entry before `count` instead of after it; a file that had no section gains an empty
    // one.
    const struct {
        const char* name;
        QStringList breakpoints;  // the section as written before the load
        QStringList rebuilt;      // the section at the end of the file after it
    } rows[] = {
        {"every entry kept", {"[breakpoints]", "count=1", bp}, {"[breakpoints]", bp, "count=1"}},
        {"no section", {}, {"[breakpoints]", "count=0"}},
    };
    for (const auto& r : rows) {
        OpenProject("w", "demo", head + r.breakpoints + tail);
        // Compared before the close, which saves the workspace and would write further keys into
        // the file.
        EXPECT_EQ(Lines("w/demo.tvp"), head + tail + r.rebuilt) << r.name;
        m_ws.CloseWorkspace();
    }
}

TEST_F(WorkspaceFileTest, LoadOverridesSettingsWithStyleAndBackupAlwaysSet)
{
    // Style and backup type fall back to 2 and 4 when they are missing or out of range, so they
    // are set on every load. The paths change only when the file gives a value. "10" is read as
    // sixteen, which is no valid style, and 7 is no valid backup type.
    const struct {
        QStringList option;
        int style;
        int backup;
        QString device;
        QString compilerPath;
    } rows[] = {
        // no CompilerStyle: style 2, backup 4; empty values leave the settings as they are
        {{"CompilerPath=", "Device=-G ORDA"}, 2, 4, "-G ORDA", "/keep/rozod"},
        {{"CompilerStyle=3", "BackupType=6", "CompilerPath=/k/c51", "Device=-G VO80Z510"},
         3,
         6,
         "-G VO80Z510",
         "/k/c51"},
        // out of range, and read as hexadecimal: "10" is sixteen
        {{"CompilerStyle=10", "BackupType=7", "Device=-G ZENVA21"},
         2,
         4,
         "-G ZENVA21",
         "/keep/rozod"},
    };
    for (const auto& r : rows) {
        // Set again for each row, since the load before has changed them. 1 and 5 are valid but
        // expected in no row, so a load that left them alone would be noticed.
        m_settings.m_CompilerStyle = 1;
        m_settings.m_BackupType = 5;
        m_settings.m_CompilerPath = "/keep/rozod";
        QStringList lines{"[Option]"};
        lines << r.option;
        OpenProject("w", "demo", lines);
        EXPECT_EQ(m_settings.m_CompilerStyle, r.style) << r.option.join(' ').toStdString();
        EXPECT_EQ(m_settings.m_BackupType, r.backup);
        EXPECT_EQ(m_settings.m_Device, r.device);
        EXPECT_EQ(m_settings.m_CompilerPath, r.compilerPath);
        // Reading the style separately must give the same corrected value as the load, not the raw
        // text in the file.
        EXPECT_EQ(m_ws.ReadStyle(), r.style);
        m_ws.CloseWorkspace();
    }
}

TEST_F(WorkspaceFileTest, EmptyOrMissingDeviceBecomesTheDefaultAndIsWrittenBack)
{
    // Another device is set first. An empty CompilerPath leaves its setting alone, but an empty
    // Device must not keep this one: it takes the default.
    m_settings.m_Device = "-G ORDA";
    OpenProject("w", "demo", {"[Option]", "Device=", "CompilerStyle=1"});
    EXPECT_EQ(m_settings.m_Device, kDefaultDeviceOption);
    EXPECT_EQ(Read("w/demo.tvp", "Option", "Device"), "-G DO80Z520");
    // Writing the device back must leave the other keys as they were.
    EXPECT_EQ(Read("w/demo.tvp", "Option", "CompilerStyle"), "1");
    m_ws.CloseWorkspace();

    // A missing file opens as an empty project and is created with the default device.
    ASSERT_TRUE(QDir().mkpath(Path("new")));
    // A missing file is accepted only because its directory exists; a missing directory is
    // refused.
    ASSERT_TRUE(m_ws.OpenWorkspace(Path("new"), "fresh"));
    EXPECT_EQ(m_ws.Project().SourceCount(), 0);
    // The workspace before had style 1, so 2 shows that the fallback was applied and the old value
    // not carried over.
    EXPECT_EQ(m_settings.m_CompilerStyle, 2);
    EXPECT_EQ(Read("new/fresh.tvp", "Option", "Device"), "-G DO80Z520");
}

TEST_F(WorkspaceFileTest, UnreadableWorkspaceIsRefusedAndChangesNothing)
{
    // Style 1 and backup type 5 differ from the fallbacks 2 and 4, so a refused open that had
    // already applied defaults would show in the settings.
    OpenProject("a", "a", {"[Option]", "CompilerStyle=1", "BackupType=5", "CompilerPath=/a/c"});
    // Creates a directory whose name is that of the workspace file.
    ASSERT_TRUE(QDir().mkpath(Path("d/demo.tvp")));
    CFifoWatchdog fifo({Path("p/demo.tvp")});
    ASSERT_TRUE(fifo.Made());
    // Taken after "a" was opened, so it holds that entry and nothing of the refused ones.
    const QByteArray recent = Bytes("system/brisolt.ini");
    const struct {
        const char* name;
        QString directory;
        QString message;
    } rows[] = {
        {"directory at the path", Path("d"),
         "Cannot open " + Path("d/demo.tvp") + ": not a regular file"},
        {"FIFO at the path", Path("p"),
         "Cannot open " + Path("p/demo.tvp") + ": not a regular file"},
        {"missing directory", Path("gone"),
         "Cannot open " + Path("gone/demo.tvp") + ": the directory does not exist"},
    };
    for (const auto& r : rows) {
        // Messages pile up over the rows; the count taken here lets mid() pick out what this row
        // added.
        const qsizetype shown = m_ui.Messages().size();
        EXPECT_FALSE(m_ws.OpenWorkspace(r.directory, "demo")) << r.name;
        EXPECT_EQ(m_ui.Messages().mid(shown), QStringList{r.message}) << r.name;
        // The open workspace, the settings it set and the recent list stay as they were.
        EXPECT_EQ(m_ws.Main().m_name, "a") << r.name;
        EXPECT_EQ(m_settings.m_CompilerStyle, 1) << r.name;
        EXPECT_EQ(m_settings.m_BackupType, 5) << r.name;
        EXPECT_EQ(m_settings.m_CompilerPath, "/a/c") << r.name;
        EXPECT_EQ(Bytes("system/brisolt.ini"), recent) << r.name;
    }
    // A refusal must not create the missing directory on the way.
    EXPECT_FALSE(QFileInfo::exists(Path("gone")));
    EXPECT_TRUE(QFileInfo(Path("d/demo.tvp")).isDir());
    EXPECT_FALSE(fifo.Released());
}

TEST_F(WorkspaceFileTest, InterruptedSaveLeavesThePreviousFileWhole)
{
    ASSERT_EQ(m_ws.NewWorkspace("demo", Path("w"), false), Result::Created);
    // A watch expression goes to the file at once, so the bytes taken next already contain it.
    m_ws.Project().AddWatchExpression("counter");
    const QByteArray before = Bytes("w/demo.tvp");

    m_settings.m_CompilerPath = "/changed/compiler";
    m_ws.HwBreakpoints() = {"[XDATA]0x1234"};
    // Repeats the save's main change on a copy in memory, to estimate how long the new file will
    // be.
    CProfileFile expected(Path("w/demo.tvp"));
    expected.Load();
    expected.Write("Option", "CompilerPath", m_settings.m_CompilerPath);
    // The copy lacks the hardware breakpoints. A new section for them takes 17 + 17 + 9 = 43 bytes
    // with CRLF line ends, so with 40 added the largest cut still falls inside the file.
    const qint64 size = expected.ToBytes().size() + 40;  // the new file is larger
    for (const qint64 cut : {qint64(0), qint64(1), size / 3, size / 2, size - 1}) {
        // The handler returns the number of bytes after which the write fails: from nothing at all
        // up to just short of the end.
        Host::SetAtomicWriteFaultForTesting([cut](const QString&) { return cut; });
        EXPECT_FALSE(m_ws.SaveWorkspace());
        // Cleared before the ASSERT below, which returns from the test on failure and would leave
        // the fault set for later tests.
        Host::SetAtomicWriteFaultForTesting({});
        ASSERT_EQ(Bytes("w/demo.tvp"), before) << "cut at " << cut;
    }
    EXPECT_EQ(m_ui.Messages().back(), "Cannot write " + Path("w/demo.tvp"));
    EXPECT_EQ(QDir(Path("w")).entryList(QDir::Files), QStringList{"demo.tvp"});  // no leftovers

    // The same for a section operation, and the next write goes through.
    Host::SetAtomicWriteFaultForTesting([](const QString&) { return 5; });
    // A change to a single section goes through the same atomic write, so it reports the failure
    // and leaves the file whole.
    EXPECT_FALSE(m_ws.Project().AddWatchExpression("other"));
    Host::SetAtomicWriteFaultForTesting({});
    EXPECT_EQ(Bytes("w/demo.tvp"), before);
    // Nothing is set again before this save: the failed attempts must have kept the changed path
    // and breakpoint in memory.
    EXPECT_TRUE(m_ws.SaveWorkspace());
    EXPECT_EQ(Read("w/demo.tvp", "Option", "CompilerPath"), "/changed/compiler");
    EXPECT_EQ(Read("w/demo.tvp", "HwBreakpoints", "0"), "[XDATA]0x1234");
}

TEST_F(WorkspaceFileTest, OpeningRemovesTheTemporariesOfAKilledSave)
{
    ASSERT_EQ(m_ws.NewWorkspace("demo", Path("w"), false), Result::Created);
    m_ws.CloseWorkspace();
    // Writes a half-finished save and sets its age. A failed ASSERT in here leaves the lambda
    // alone, not the test.
    const auto leave = [this](const QString& name, int ageSeconds) {
        QFile file(Path("w/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Source File]\r\ncount=");
        // The bytes must be on disk before the time is set; a buffered write at close would set
        // the modification time to now again.
        file.flush();
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
    };
    leave("demo.tvp.save-k9Qz3B", 3600);  // a save killed an hour ago
    leave("demo.tvp.save-Fresh1", 0);     // perhaps another program's save right now
    // The age decides: the leftover from 3600 seconds ago is deleted, the one just written stays.
    // The directory is given with a trailing slash, which must make no difference.
    ASSERT_TRUE(m_ws.OpenWorkspace(Path("w/"), "demo"));
    QStringList left = QDir(Path("w")).entryList(QDir::Files);
    left.removeAll("demo.tvp");
    EXPECT_EQ(left, QStringList{"demo.tvp.save-Fresh1"});
}

TEST_F(WorkspaceFileTest, WindowsWrittenWorkspaceOpensOnThisHost)
{
    // CRLF, backslashes, drive letters and names in another letter case than on disk.
    QFile fixture(QStringLiteral(KORVAN_FIXTURES) + "/workspace/windows/demo.tvp");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray text = fixture.readAll();
    // Checks that the fixture still has its CRLF line ends and backslashes. Had a checkout
    // converted them, the rest of the test would prove nothing.
    ASSERT_TRUE(text.contains("\r\n1=c:\\work\\demo\\main.c:12\r\n"));
    // Stored in upper case but opened as "demo", so the file has to be found without regard to
    // letter case.
    Write("demo/DEMO.TVP", text);
    Write("demo/Main.c", "void main(void) {}\n");
    Write("demo/util.c", "int u;\n");

    ASSERT_TRUE(m_ws.OpenWorkspace(Path("demo"), "demo"));
    const CProjectFile& p = m_ws.Project();
    // The spelling on disk is kept, so later saves go to the same file instead of creating a
    // second one called demo.tvp.
    EXPECT_EQ(m_ws.Main().WorkspaceFile(), Path("demo/DEMO.TVP"));
    // Source names stay as the file has them, even a path on another drive. The lookup on disk
    // happens in SourcePath(), which turns "main.c" into Main.c.
    EXPECT_EQ(m_ws.Main().m_sources, QStringList({"main.c", "UTIL.C", "c:\\other\\extra.c"}));
    EXPECT_EQ(m_ws.Main().SourcePath("main.c"), Path("demo/Main.c"));

    // Relocated into this directory in the file system's spelling; the vanished file dropped.
    ASSERT_EQ(p.BreakpointCount(), 2);
    // "c:\work\demo\main.c:12" has two colons, and the line number follows the last one. The
    // directory part is replaced by the one the workspace was opened from, and the name takes its
    // spelling on disk.
    EXPECT_EQ(p.BreakpointAt(1), Path("demo/Main.c") + ":12");
    EXPECT_EQ(p.BreakpointAt(2), Path("demo/util.c") + ":7");
    EXPECT_EQ(p.BreakpointLineFor(Path("demo/Main.c"), 1), 12);

    EXPECT_EQ(p.BookmarkLineFor(Path("demo/Main.c"), 1), 5);
    EXPECT_EQ(p.WatchAt(1), "counter");
    // Hardware breakpoints name an address, not a file, so they come through unchanged.
    EXPECT_EQ(m_ws.HwBreakpoints(), QStringList{"[XDATA]0x100"});
    EXPECT_EQ(m_settings.m_Device, kDefaultDeviceOption);
    EXPECT_EQ(m_settings.m_CompilerStyle, 3);
    EXPECT_EQ(m_opened, QStringList{Path("demo/Main.c")});
    // The load writes the open-file list back, so its count matches the one file that was opened.
    EXPECT_EQ(Read("demo/DEMO.TVP", "OpenFiles", "count"), "1");

    // Still a file with CRLF line ends only, readable on Windows again.
    const QByteArray after = Bytes("demo/DEMO.TVP");
    // Equal counts mean that no line feed stands without a carriage return before it, in the lines
    // taken over as well as in those the load rewrote.
    EXPECT_EQ(after.count('\n'), after.count("\r\n"));
}

}  // namespace
