// Library sub-projects: creating, attaching, removing, and loading them safely.
#include "WorkspaceTestSupport.h"

#include <QFile>

namespace {

// Fixture for projects that contain other projects. WriteLibrary puts a library project on disk,
// HaveLibrary builds the lines by which a main project or another library refers to it, and
// OpenProject then loads the whole tree. Most expectations are checked twice, in the workspace's
// records and in the saved project file, because the two must stay in step.
class WorkspaceLibraryTest : public WorkspaceTest {
protected:
    // A library project <dir>/<name>.tvp with the given sources and extra lines.
    void WriteLibrary(const QString& dir, const QString& name, const QStringList& sources,
                      const QStringList& extra = {})
    {
        QStringList lines{"[source file]", QStringLiteral("count=%1").arg(sources.size())};
        // Source entries are numbered from 1, unlike the library entries below: {"a.c", "b.c"}
        // gives count=2, 1=a.c, 2=b.c.
        for (int i = 0; i < sources.size(); ++i) {
            lines << QStringLiteral("%1=%2").arg(i + 1).arg(sources[i]);
        }
        // The extra lines follow directly after ForLibrary, so they belong to [Option] until one
        // of them opens a section of its own, such as [HaveLibrary].
        lines << "[Option]"
              << "ForLibrary=1" << extra;
        Write(dir + "/" + name + ".tvp", (lines.join("\r\n") + "\r\n").toUtf8());
    }
    // A `HaveLibrary` section naming the libraries (directory, name) given.
    static QStringList HaveLibrary(const QList<std::pair<QString, QString>>& libraries)
    {
        QStringList lines{"[HaveLibrary]", QStringLiteral("count=%1").arg(libraries.size())};
        for (int i = 0; i < libraries.size(); ++i) {
            const auto& [dir, name] = libraries[i];
            // Library entries are numbered from 0. The directory and name are joined without a
            // separator, so the directory must end in a slash: "a/" and "a" give a/a.a and
            // a/a.tvp.
            lines << QStringLiteral("LibPath(%1)=%2%3.a").arg(i).arg(dir, name)
                  << QStringLiteral("LibProjectPath(%1)=%2%3.tvp").arg(i).arg(dir, name)
                  << QStringLiteral("LibProjectName(%1)=%2").arg(i).arg(name);
        }
        return lines;
    }
    QStringList LibraryNames() const { return m_ws.Main().m_libProjectNames; }
};

TEST_F(WorkspaceLibraryTest, NewLibraryCreatesItsFileAndAttachesIt)
{
    OpenProject("w", "demo", {"[source file]", "count=0"});
    // Set before the library is created, because the new project file takes over the compiler path
    // of the current settings.
    m_settings.m_CompilerPath = "/tools/rozod";
    ASSERT_EQ(m_ws.NewLibrary("util", Path("libs/util")), CWorkspace::CreateResult::Created);
    EXPECT_EQ(Lines("libs/util/util.tvp").mid(0, 5),
              QStringList({"[target file]", "1=util.exe", "[source file]", "count=0", "[Option]"}));
    EXPECT_EQ(Read("libs/util/util.tvp", "Option", "ForLibrary"), "1");
    EXPECT_EQ(Read("libs/util/util.tvp", "Option", "CompilerPath"), "/tools/rozod");
    EXPECT_EQ(Read("w/demo.tvp", "HaveLibrary", "count"), "1");
    EXPECT_EQ(Read("w/demo.tvp", "HaveLibrary", "LibPath(0)"), Path("libs/util/util.a"));
    EXPECT_EQ(Read("w/demo.tvp", "HaveLibrary", "LibProjectPath(0)"), Path("libs/util/util.tvp"));
    EXPECT_EQ(Read("w/demo.tvp", "HaveLibrary", "LibProjectName(0)"), "util");
    // The directory was passed without a trailing slash, but the record holds it with one.
    EXPECT_EQ(m_ws.Library(0).m_directory, Path("libs/util/"));
    EXPECT_NE(m_ws.FileView().Find(m_ws.FileView().Find(0, "Library Project"), "util"), -1);

    // An existing project at that place is not overwritten without asking.
    WriteLibrary("libs/old", "old", {"a.c", "b.c"});
    // The single scripted answer declines the question about overwriting. The source count of 2
    // then shows that the old file survived, and the library count of 1 that it was not attached
    // either.
    m_ui.ScriptAnswers({false});
    EXPECT_EQ(m_ws.NewLibrary("old", Path("libs/old")), CWorkspace::CreateResult::Abandoned);
    EXPECT_EQ(Read("libs/old/old.tvp", "source file", "count"), "2");
    EXPECT_EQ(m_ws.LibraryCount(), 1);
}

TEST_F(WorkspaceLibraryTest, OnlyLibraryProjectsCanBeAttached)
{
    // This project has no ForLibrary entry, which is what makes it unacceptable as a library.
    Write("p/plain.tvp", "[source file]\r\ncount=0\r\n");
    WriteLibrary("l", "lib", {"x.c"});
    OpenProject("w", "demo", {"[source file]", "count=0"});
    EXPECT_FALSE(m_ws.AddExistingLibrary(Path("p/plain.tvp")));
    EXPECT_EQ(m_ui.Messages(), QStringList{"not library project"});
    EXPECT_EQ(m_ws.LibraryCount(), 0);
    // An empty count means that the refusal did not even start a HaveLibrary section in the main
    // project.
    EXPECT_EQ(Read("w/demo.tvp", "HaveLibrary", "count"), "");

    ASSERT_TRUE(m_ws.AddExistingLibrary(Path("l/lib.tvp")));
    EXPECT_EQ(LibraryNames(), QStringList{"lib"});
    EXPECT_EQ(m_ws.Library(0).m_sources, QStringList{"x.c"});
    EXPECT_EQ(Read("w/demo.tvp", "HaveLibrary", "LibProjectPath(0)"), Path("l/lib.tvp"));
}

TEST_F(WorkspaceLibraryTest, RemovingALibraryMovesTheLaterOnesDown)
{
    for (const char* name : {"a", "b", "c"}) {
        WriteLibrary(name, name, {QString(name) + ".c"});
    }
    OpenProject("w", "demo",
                HaveLibrary({{Path("a/"), "a"}, {Path("b/"), "b"}, {Path("c/"), "c"}}));
    ASSERT_EQ(LibraryNames(), QStringList({"a", "b", "c"}));
    CFileView& view = m_ws.FileView();
    const int group = view.Find(0, "Library Project");
    // The path through the tree is group, library b, its "Source Files" node, then b.c. Only a
    // selected library node may be removed, so this call must return false and change nothing.
    view.SetSelection({view.Find(view.Find(view.Find(group, "b"), "Source Files"), "b.c")});
    EXPECT_FALSE(m_ws.RemoveSelectedLibrary());  // a file of the library, not the library

    view.SetSelection({view.Find(group, "b")});
    ASSERT_TRUE(m_ws.RemoveSelectedLibrary());
    // Removing entry 1 of 0..2 moves c from index 2 to index 1. The keys with index 2 must
    // disappear as well, or the file would hold more entries than its count says.
    EXPECT_EQ(Read("w/demo.tvp", "HaveLibrary", "count"), "2");
    EXPECT_EQ(Read("w/demo.tvp", "HaveLibrary", "LibProjectName(1)"), "c");
    EXPECT_EQ(Read("w/demo.tvp", "HaveLibrary", "LibPath(1)"), Path("c/c.a"));
    EXPECT_FALSE(Keys("w/demo.tvp", "HaveLibrary").contains("LibProjectName(2)"));
    EXPECT_EQ(LibraryNames(), QStringList({"a", "c"}));
    // The loaded records must shift together with the names: index 1 now gives c's sources, not
    // b's.
    EXPECT_EQ(m_ws.Library(1).m_sources, QStringList{"c.c"});
    EXPECT_EQ(view.Find(view.Find(0, "Library Project"), "b"), -1);
}

TEST_F(WorkspaceLibraryTest, LibrariesListingThemselvesOrEachOtherLoadOnce)
{
    // main lists a and itself; a lists itself and b; b lists a and main.
    WriteLibrary("a", "a", {"a.c"}, HaveLibrary({{Path("a/"), "a"}, {Path("b/"), "b"}}));
    WriteLibrary("b", "b", {"b.c"}, HaveLibrary({{Path("a/"), "a"}, {Path("w/"), "demo"}}));
    QStringList main{"[source file]", "count=1", "1=main.c"};
    main << HaveLibrary({{Path("a/"), "a"}, {Path("w/"), "demo"}});
    OpenProject("w", "demo", main);

    // The main project lists a and itself, and both get a record. A project met again while it is
    // still being loaded keeps its sources, but its own libraries are not followed, which is what
    // ends the recursion.
    ASSERT_EQ(m_ws.LibraryCount(), 2);
    const CProjectRecord& a = m_ws.Library(0);
    EXPECT_EQ(a.m_sources, QStringList{"a.c"});
    EXPECT_EQ(m_ws.Library(1).m_sources, QStringList{"main.c"});
    ASSERT_EQ(a.m_libraries.size(), 2u);
    EXPECT_EQ(a.m_libraries[1].m_sources, QStringList{"b.c"});
    // The names listed in b are kept even though both point back to projects already being loaded.
    EXPECT_EQ(a.m_libraries[1].m_libProjectNames, QStringList({"a", "demo"}));
    EXPECT_TRUE(a.m_libraries[0].m_libraries.empty());  // a inside a is not read again
    EXPECT_TRUE(m_ws.Library(1).m_libraries.empty());   // nor the main project inside itself
}

TEST_F(WorkspaceLibraryTest, LoadingALibraryNeitherChangesItNorOverridesTheMainProject)
{
    // a.c has to exist, so that the stale breakpoint c:\old\a.c:3 has a file it could be relocated
    // to. Relocating it, or dropping the one in gone.c, would change the library file and fail the
    // byte comparison at the end.
    Write("a/a.c", "\n");
    WriteLibrary("a", "a", {"a.c"},
                 {"CompilerStyle=3", "Device=", "[HwBreakpoints]", "count=1", "0=[IDATA]9",
                  "[breakpoints]", "count=2", "1=c:\\old\\a.c:3", "2=" + Path("a/gone.c") + ":1"});
    const QByteArray library = Bytes("a/a.tvp");
    QStringList main{"[Option]",        "CompilerStyle=1", "Device=-G VO80Z510",
                     "[HwBreakpoints]", "count=1",         "0=[XDATA]1"};
    main << HaveLibrary({{Path("a/"), "a"}});
    OpenProject("w", "demo", main);

    EXPECT_EQ(m_ws.Library(0).m_sources, QStringList{"a.c"});
    // The library says 3 and has an empty Device; either value showing up here would mean that its
    // options had leaked into the main settings.
    EXPECT_EQ(m_settings.m_CompilerStyle, 1);
    EXPECT_EQ(m_settings.m_Device, "-G VO80Z510");
    EXPECT_EQ(m_ws.HwBreakpoints(), QStringList{"[XDATA]1"});
    EXPECT_EQ(Bytes("a/a.tvp"), library);
}

TEST_F(WorkspaceLibraryTest, EntriesThatCannotNameALibraryAreDropped)
{
    WriteLibrary("w", "near", {"n.c"});  // found beside the main project by its file name
    WriteLibrary("ok", "ok", {"ok.c"});
    // Entry 0 has a path in its name, and entry 1 is called x while its file is ok.tvp, so both
    // are dropped. Entry 2 has a Windows path that does not exist here, but near.tvp lies beside
    // the main project and matches NEAR.TVP without regard to case. Entry 3 is valid as it stands.
    OpenProject("w", "demo",
                {"[HaveLibrary]", "count=4", "LibProjectName(0)=../evil",
                 "LibProjectPath(0)=" + Path("w/../evil.tvp"), "LibProjectName(1)=x",
                 "LibProjectPath(1)=" + Path("ok/ok.tvp"), "LibProjectName(2)=near",
                 "LibProjectPath(2)=D:\\Libs\\Near\\NEAR.TVP", "LibProjectName(3)=ok",
                 "LibProjectPath(3)=" + Path("ok/ok.tvp")});
    EXPECT_EQ(LibraryNames(), QStringList({"near", "ok"}));
    // The directory is that of the file actually found, not the D: path in the entry.
    EXPECT_EQ(m_ws.Library(0).m_directory, Path("w/"));
    EXPECT_EQ(m_ws.Library(0).m_sources, QStringList{"n.c"});
    EXPECT_EQ(m_ws.Library(1).m_sources, QStringList{"ok.c"});
}

TEST_F(WorkspaceLibraryTest, MoreThanAHundredLibrariesAreRefused)
{
    QList<std::pair<QString, QString>> libraries;
    for (int i = 0; i < 100; ++i) {
        libraries.append({Path("libs/"), QStringLiteral("l%1").arg(i)});
    }
    // None of l0 to l99 exists on disk, yet each still counts towards the limit. Exactly 100
    // entries load; the next one is refused.
    OpenProject("w", "demo", HaveLibrary(libraries));
    // A proper library, so that only the limit can be the reason for refusing it.
    WriteLibrary("x", "x", {});
    EXPECT_EQ(m_ws.LibraryCount(), 100);
    EXPECT_FALSE(m_ws.AddExistingLibrary(Path("x/x.tvp")));
    EXPECT_EQ(m_ws.NewLibrary("y", Path("y")), CWorkspace::CreateResult::Abandoned);
    EXPECT_EQ(m_ui.Messages(), QStringList({"Cannot add more than 100 library projects!",
                                            "Cannot add more than 100 library projects!"}));
    // A refused NewLibrary must not leave a project file behind that nothing refers to.
    EXPECT_FALSE(QFile::exists(Path("y/y.tvp")));
    EXPECT_EQ(Read("w/demo.tvp", "HaveLibrary", "count"), "100");
}

}  // namespace
