// The build commands on small projects with stand-in tools (/bin/true compiles nothing), where
// the batch texts, the incremental rules and the step handling are what is checked.
#include "BuildTestSupport.h"

#include "build/CBatchInterpreter.h"
#include "build/ToolPaths.h"
#include "host/AtomicFile.h"
#include "host/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class BuildPipeline : public BuildTest {
protected:
    // A New-style project in <tmp>/p whose tools do nothing. `option` lines replace the
    // defaults of the same key; lines from "[" on start further sections.
    void Project(const QStringList& sources, const QStringList& option = {})
    {
        // The target name gives the base name of the outputs: demo.exe here leads to demo.hex in
        // the link. Sources are numbered from 1, after their count.
        QStringList lines{"[target file]", "1=demo.exe", "[source file]",
                          QStringLiteral("count=%1").arg(sources.size())};
        for (int i = 0; i < sources.size(); ++i) {
            lines << QStringLiteral("%1=%2").arg(i + 1).arg(sources[i]);
        }
        QStringList keys{"CompilerPath=/bin/true", "CompilerOption=--debug", "AsmPath=/bin/true",
                         "AsmOption=-cjl",         "Device=-G DO80Z520",     "CompilerStyle=2"};
        QStringList sections;
        for (const QString& line : option) {
            // The first line that opens a section sends itself and all later lines to sections, so
            // [Option] overrides must come before it in the list.
            if (line.startsWith(u'[') || !sections.isEmpty()) {
                sections << line;
                continue;
            }
            // The equals sign is part of the key, so a default is dropped only when its whole key
            // matches. For example, CompilerOption=5 removes CompilerOption=--debug and leaves
            // CompilerPath alone.
            const QString key = line.section(u'=', 0, 0) + "=";
            keys.erase(std::remove_if(keys.begin(), keys.end(),
                                      [&](const QString& k) { return k.startsWith(key); }),
                       keys.end());
            keys << line;
        }
        lines << "[Option]" << keys << sections;
        Write("p/demo.tvp", lines.join("\r\n").toUtf8() + "\r\n");
        for (const QString& s : sources) {
            // A source the test has already written keeps its content; the others get a
            // placeholder, so that each listed source exists.
            if (!QFileInfo::exists(Path("p/" + s))) {
                Write("p/" + s, "/* source */\n");
            }
        }
    }
    // Sources written long ago, objects less long ago.
    void Age(const QStringList& sources, const QStringList& objects)
    {
        // Ages are in seconds: 300 for sources and 200 for objects makes each object 100 seconds
        // newer than its source, and so up to date. A file written afterwards is newer than both.
        for (const QString& f : sources) {
            SetAge(Path("p/" + f), 300);
        }
        for (const QString& f : objects) {
            SetAge(Path("p/" + f), 200);
        }
    }
    QString Text(const QString& file) { return QString::fromUtf8(Bytes("p/" + file)); }
};

TEST_F(BuildPipeline, OnlyTheChangedOfTwoSourcesIsCompiled)
{
    Project({"a.c", "b.c"});
    Write("p/a.rel", "obj");
    Write("p/b.rel", "obj");
    // a.c is 100 seconds old and its object new, so it is skipped; for b the ages are the other
    // way round, so it is compiled.
    SetAge(Path("p/a.c"), 100);
    SetAge(Path("p/b.rel"), 100);
    Open("p", "demo");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    // The lines after the compile command end the batch when the compiler has left no object, so a
    // failed step is not followed by the next one.
    EXPECT_EQ(Text("comp.bat"), "/bin/true --debug -c -G DO80Z520 b.c\r\n"
                                "@echo off\nif not exist b.rel exit\n@echo on\n");
    EXPECT_TRUE(BuildTab().contains("Skipping ... a.c (no relevant changes detected)\n"));
    EXPECT_TRUE(
        BuildTab().startsWith("- - - - - - - - - - - - - - - - - - -   demo   - - - - - - - "
                              "- - - - - - - - - - - -\nBuild...\n"));
    EXPECT_TRUE(QFileInfo::exists(Path("p/a.rel")));
    // It also stays away, because /bin/true does not write a new one.
    EXPECT_FALSE(QFileInfo::exists(Path("p/b.rel")));  // deleted before its step
}

TEST_F(BuildPipeline, EqualTimesCountAsChanged)
{
    Project({"a.c"});
    Write("p/a.rel", "obj");
    // One time value is stamped on both files, as two separate writes could differ by a fraction
    // of a second. With equal times it cannot be told which came first, so the source has to be
    // compiled again.
    const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
    for (const char* f : {"p/a.c", "p/a.rel"}) {
        QFile file(Path(f));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    Open("p", "demo");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(Text("comp.bat"), "/bin/true --debug -c -G DO80Z520 a.c\r\n"
                                "@echo off\nif not exist a.rel exit\n@echo on\n");
}

TEST_F(BuildPipeline, NewStyleLinkPutsTheMainObjectFirstWithoutADevice)
{
    Project({"util.asm", "main.h", "main.c"});
    // The vector label in main.asm marks main as the module that leads the link, although main.c
    // is the last source in the project.
    Write("p/main.asm", "__interrupt_vect:\n\tljmp\t__sdcc_gsinit_startup\n");
    Write("p/main.rel", "obj");
    Write("p/util.rel", "obj");
    Age({"main.c", "util.asm", "main.h"}, {"main.rel", "util.rel"});
    Open("p", "demo");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    // The header contributes no object, each object is checked before the linker runs, and the
    // device option of the compile lines is absent here.
    EXPECT_EQ(Text("link.bat"), "@echo off\nif not exist main.rel exit\n@echo on\n"
                                "@echo off\nif not exist util.rel exit\n@echo on\n"
                                "/bin/true --debug main.rel util.rel -o demo.hex\r\n");
    // The stand-in linker made no image: the build failed, and says so.
    EXPECT_EQ(m_results, QStringList{"error"});
    EXPECT_EQ(m_state.Value(), 0);
    EXPECT_FALSE(m_build.FollowUpPending());
}

TEST_F(BuildPipeline, AHeaderNeverLeadsTheLink)
{
    // No assembly holds the vector label: the first compiled source leads, not the header.
    Project({"io.h", "a.c", "b.c"});
    // Both listings exist but lack the label, so the choice falls back to the order of the
    // sources, where io.h comes first.
    Write("p/a.asm", "; a\n");
    Write("p/b.asm", "; b\n");
    Write("p/a.rel", "obj");
    Write("p/b.rel", "obj");
    Age({"io.h", "a.c", "b.c"}, {"a.rel", "b.rel"});
    Open("p", "demo");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_TRUE(Text("link.bat").endsWith("/bin/true --debug a.rel b.rel -o demo.hex\r\n"))
        << Text("link.bat").toStdString();
}

TEST_F(BuildPipeline, KeilLinkJoinsObjectsWithCommasAndConvertsAfterwards)
{
    // The directory stays empty, so the linker path is mapped into it but no program is found
    // there.
    const QString keil = Path("keil");
    QDir().mkpath(keil);
    qputenv("KEIL_ROOT", keil.toUtf8());
    Project({"main.c", "util.c"},
            {"CompilerPath=C:\\KEIL\\C51\\BIN\\C51.EXE", "LinkerPath=C:\\KEIL\\C51\\BIN\\BL51.EXE",
             "LinkerOption=RAMSIZE(256)", "CompilerStyle=3"});
    // With this compiler style the objects end in .obj, not .rel.
    Write("p/main.obj", "obj");
    Write("p/util.obj", "obj");
    Age({"main.c", "util.c"}, {"main.obj", "util.obj"});
    Open("p", "demo");
    m_build.Build();  // takes the tool paths as it starts
    // Unset before the assertion below, which could leave the test early and let the variable
    // reach later tests.
    qunsetenv("KEIL_ROOT");
    ASSERT_TRUE(WaitForBuild());
    // The linker writes demo.exe, the target name of the project, and a second command, oh51,
    // converts that file.
    EXPECT_EQ(Text("link.bat"), "@echo off\nif not exist main.obj exit\n@echo on\n"
                                "@echo off\nif not exist util.obj exit\n@echo on\n" +
                                    keil +
                                    "/bl51 main.obj, util.obj TO \"demo.exe\" RAMSIZE(256)\r\n" +
                                    keil + "/oh51 demo.exe\r\n");
    // The message proves that the mapped path was really tried, since nothing exists at it.
    EXPECT_TRUE(BuildTab().contains(CBatchInterpreter::kNotRecognized.arg(keil + "/bl51")));
}

TEST_F(BuildPipeline, ANewerAssembledObjectOrLibraryRelinks)
{
    Project({"main.c", "util.asm"});
    Write("p/main.asm", "__interrupt_vect:\n");
    Write("p/main.rel", "obj");
    Write("p/util.rel", "obj");
    // The image is newer than both objects, so file times alone give no reason to link.
    Write("p/demo.hex", ":0100000012ED\n:00000001FF\n");
    Age({"main.c", "util.asm"}, {"main.rel", "util.rel"});
    Open("p", "demo");
    // An image without the record of what it was linked from is linked again.
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    ASSERT_FALSE(BuildTab().contains(CBuildPipeline::kSkippingLink));
    // As a good link would have left it: the image and, beside it, the text it was linked by.
    Write("p/demo.objects", Bytes("p/link.bat"));
    Write("p/demo.hex", ":0100000012ED\n:00000001FF\n");
    // The ages are set again so that the image just written is the newest file and the second
    // build finds nothing to do.
    Age({"main.c", "util.asm"}, {"main.rel", "util.rel"});
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    ASSERT_TRUE(BuildTab().contains(CBuildPipeline::kSkippingLink));

    // util.asm was assembled again: its object is newer than the image.
    SetAge(Path("p/util.rel"), 0);
    SetAge(Path("p/demo.hex"), 50);
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_FALSE(BuildTab().contains(CBuildPipeline::kSkippingLink)) << BuildTab().toStdString();
}

TEST_F(BuildPipeline, ALibraryRebuiltSinceTheImageRelinks)
{
    // LibPath names m.a, but the archive in use is Libm.a, beside the library's project file.
    Project({"main.c"}, {"[HaveLibrary]", "count=1", "LibPath(0)=lib\\m.a",
                         "LibProjectPath(0)=lib\\m.tvp", "LibProjectName(0)=m"});
    // The library project lists no sources, so there is nothing to compile for it and the archive
    // written below is used as it stands.
    Write("p/lib/m.tvp", "[source file]\r\ncount=0\r\n[Option]\r\nForLibrary=1\r\n");
    Write("p/lib/Libm.a", "!<arch>\n");
    Write("p/main.asm", "__interrupt_vect:\n");
    Write("p/main.rel", "obj");
    Write("p/demo.hex", ":0100000012ED\n:00000001FF\n");
    Age({"main.c"}, {"main.rel"});
    SetAge(Path("p/demo.hex"), 50);
    Open("p", "demo");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_FALSE(BuildTab().contains(CBuildPipeline::kSkippingLink)) << BuildTab().toStdString();
    // The library is named by -lm and searched for in the current directory by -L., which is why
    // its archive has to be copied beside the project first.
    EXPECT_TRUE(Text("link.bat").endsWith(" main.rel -L. -lm -o demo.hex\r\n"));
    EXPECT_EQ(Bytes("p/Libm.a"), QByteArray("!<arch>\n"));  // copied beside the project
}

TEST_F(BuildPipeline, AMissingLibraryArchiveIsNamed)
{
    Project({"main.c"}, {"[HaveLibrary]", "count=1", "LibPath(0)=lib\\m.a",
                         "LibProjectPath(0)=lib\\m.tvp", "LibProjectName(0)=m"});
    // The library's project file exists but its archive does not. The expected message gives the
    // full path of Libm.a, not the m.a that LibPath holds.
    Write("p/lib/m.tvp", "[source file]\r\ncount=0\r\n[Option]\r\nForLibrary=1\r\n");
    Write("p/main.asm", "__interrupt_vect:\n");
    Write("p/main.rel", "obj");
    Age({"main.c"}, {"main.rel"});
    Open("p", "demo");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_TRUE(BuildTab().contains(CBuildPipeline::kMissingLibrary.arg(Path("p/lib/Libm.a"))))
        << BuildTab().toStdString();
}

TEST_F(BuildPipeline, CompileRunsOnlyTheActiveSource)
{
    Project({"a.c", "b.asm", "b.h"});
    Open("p", "demo");
    // The document name may end in an asterisk and still matches its source. A header is refused
    // although the project lists it, and other.c is refused because the project does not.
    EXPECT_TRUE(m_build.CanCompile(Path("p/a.c*")));
    EXPECT_FALSE(m_build.CanCompile(Path("p/b.h")));
    EXPECT_FALSE(m_build.CanCompile(Path("p/other.c")));
    m_build.Compile(Path("p/b.asm"));
    // The state is already nonzero when Compile returns, before the batch has ended; the wait
    // below brings it back to 0.
    EXPECT_EQ(m_state.Value(), 2);
    ASSERT_TRUE(WaitForBuild());
    // The single command holds the assembler and its option, with no device and no check for an
    // object after it.
    EXPECT_EQ(Text("comp.bat"), "/bin/true -cjl b.asm\r\n");
    EXPECT_TRUE(BuildTab().contains("\nAssembling...\n"));
    EXPECT_FALSE(QFileInfo::exists(Path("p/link.bat")));
    EXPECT_EQ(m_results, QStringList{});  // no link, no summary

    Write("p/a.rel", "obj");
    Age({"a.c"}, {"a.rel"});
    m_build.Compile(Path("p/a.c*"));
    // Nothing is compiled, so no batch is started and the result can be checked at once, without a
    // wait.
    EXPECT_TRUE(
        BuildTab().endsWith("Compiling...\nSkipping ... a.c (no relevant changes detected)\n"));
    EXPECT_EQ(m_state.Value(), 0);
}

TEST_F(BuildPipeline, MakeLibraryOfALibraryProjectWithLibrariesReturnsToItsDirectory)
{
    // ForLibrary=1 comes before the section line, so it lands in [Option] and makes demo itself a
    // library project that uses another one.
    Project({"own.c", "own.h"}, {"ForLibrary=1", "[HaveLibrary]", "count=1", "LibPath(0)=sub\\s.a",
                                 "LibProjectPath(0)=sub\\s.tvp", "LibProjectName(0)=s"});
    // This library has no options of its own, yet its compile command below uses /bin/true, which
    // comes from the outer project.
    Write("p/sub/s.tvp", "[source file]\r\ncount=2\r\n1=s.c\r\n2=s.h\r\n");
    Open("p", "demo");
    EXPECT_FALSE(m_build.CanBuild());  // a library project is not built, only archived
    ASSERT_TRUE(m_build.CanMakeLibrary());
    m_build.MakeLibrary();
    ASSERT_TRUE(WaitForBuild());
    const QString root = Host::InstallRoot();
    // The used library is compiled and archived first, in its own directory. The second cd is
    // needed because own.c and Libdemo.a are given relative to the outer project. The headers of
    // both projects produce no command, and --debug is left out of the compile lines.
    EXPECT_EQ(Text("libcomp.bat"), "cd " + Path("p/sub/") +
                                       "\r\n/bin/true -c -G DO80Z520 s.c\r\n"
                                       "/bin/ar cr Libs.a s.rel\r\n/bin/ranlib Libs.a\r\n"
                                       "cd " +
                                       Path("p/") +
                                       "\r\n/bin/true -c -G DO80Z520 own.c\r\n"
                                       "/bin/ar cr Libdemo.a own.rel\r\n/bin/ranlib Libdemo.a\r\n");
    EXPECT_EQ(m_state.Value(), 0);
}

TEST_F(BuildPipeline, CleanRemovesBuildOutputOnly)
{
    Project({"main.c", "util.asm"});
    // main.asm goes because main.c produces it, whereas util.asm is a source and must stay.
    // Main.LST checks that case is ignored, and x.c.bak that an unknown ending is kept.
    for (const char* f : {"comp.bat", "link.bat", "libcomp.bat", "demo.hex", "main.asm", "main.rel",
                          "demo.map", "demo.lk", "cdb_info", "demo", "Main.LST", "x.c.bak"}) {
        Write(QStringLiteral("p/") + f, "x");
    }
    // No source of this project lies in sub, so an object there is not its build output, even with
    // a matching name.
    Write("p/sub/main.rel", "x");
    Open("p", "demo");
    m_build.Clean();
    QStringList left = QDir(Path("p")).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{"demo.tvp", "main.c", "util.asm", "x.c.bak"}));
    EXPECT_TRUE(QFileInfo::exists(Path("p/sub/main.rel")));
}

TEST_F(BuildPipeline, BuildDuringADebugSessionIsRetriedAsReBuildAll)
{
    Project({"a.c"});
    Write("p/a.rel", "obj");
    // The object is newer than its source, so a plain Build would skip a.c; only a full rebuild
    // compiles it.
    Age({"a.c"}, {"a.rel"});
    Open("p", "demo");
    m_sessionActive = true;
    m_ui.ScriptAnswers({true});
    m_build.Build();
    EXPECT_EQ(m_debuggerStops, 1);
    // Build itself only stops the debugger and arms the timer, and no batch file exists yet. The
    // rebuild starts once the timer fires while the wait below processes events.
    EXPECT_TRUE(m_ui.TimerArmed(IUserInterface::TimerRebuildAll));
    EXPECT_FALSE(QFileInfo::exists(Path("p/comp.bat")));
    ASSERT_TRUE(WaitForBuild(10000));
    // Up to date, yet compiled: the retry rebuilds everything.
    EXPECT_EQ(Text("comp.bat"), "/bin/true --debug -c -G DO80Z520 a.c\r\n"
                                "@echo off\nif not exist a.rel exit\n@echo on\n");
    EXPECT_FALSE(BuildTab().contains("Skipping"));
}

TEST_F(BuildPipeline, ABatchThatCannotBeWrittenLeavesTheBuildIdle)
{
    Project({"main.c"});
    QDir().mkpath(Path("p/comp.bat"));  // a directory where the batch file should go
    Open("p", "demo");
    m_build.ReBuildAll();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_TRUE(BuildTab().contains("Cannot write " + Path("p/comp.bat") + ": is a directory\n"));
    // A failure before any batch has started must still reset the state and drop the follow-up
    // step, or later builds would be refused.
    EXPECT_EQ(m_state.Value(), 0);
    EXPECT_FALSE(m_build.FollowUpPending());
    EXPECT_EQ(m_results, QStringList{"error"});
    EXPECT_TRUE(m_build.CanBuild());
}

TEST_F(BuildPipeline, ABatchCutShortByAFullDiskIsNeitherRunNorLeftBehind)
{
    Project({"main.c"});
    Open("p", "demo");
    // The hook returns 20 for comp.bat and -1 for other paths, so the fault is aimed at the batch
    // file alone.
    Host::SetAtomicWriteFaultForTesting(
        [](const QString& path) { return path.endsWith("comp.bat") ? 20 : -1; });
    m_build.ReBuildAll();
    const bool ended = WaitForBuild();
    // The hook is removed before the result is asserted: a failed assertion leaves the test at
    // once and would keep the fault in place for later tests.
    Host::SetAtomicWriteFaultForTesting({});
    ASSERT_TRUE(ended);
    EXPECT_TRUE(
        BuildTab().contains("Cannot write " + Path("p/comp.bat") + ": No space left on device\n"));
    // No shortened file may remain, since a batch cut off after 20 bytes could hold part of a
    // command.
    EXPECT_FALSE(QFileInfo::exists(Path("p/comp.bat")));
    EXPECT_EQ(m_results, QStringList{"error"});
    EXPECT_EQ(m_state.Value(), 0);
}

TEST_F(BuildPipeline, ClosingWhileABatchRunsAsksFirst)
{
    Project({"main.c"}, {"CompilerPath=/bin/sleep", "CompilerOption=5"});
    Open("p", "demo");
    // While nothing runs, closing is allowed without a question, which is why three calls lead to
    // only two entries in Questions().
    EXPECT_TRUE(m_build.ConfirmClose());
    m_build.ReBuildAll();
    // The first answer refuses to close and must leave the batch running; the second agrees, and
    // the batch is cancelled.
    m_ui.ScriptAnswers({false, true});
    EXPECT_FALSE(m_build.ConfirmClose());
    EXPECT_TRUE(m_build.IsRunning());
    EXPECT_TRUE(m_build.ConfirmClose());
    EXPECT_EQ(m_ui.Questions(),
              (QStringList{CBuildPipeline::kChildRunning, CBuildPipeline::kChildRunning}));
    ASSERT_TRUE(WaitForBuild(4000));  // cancelled, not slept out
}

struct MapCase {
    // The row's name in test output, not a dump of its bytes.
    friend void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }
    // Also the last part of the test's name, so it must be unique and may hold only letters,
    // digits and underscores.
    const char* name;
    const char* stored;
    const char* expected;  // relative to the installation root ("@") or the project ("%")
};

class ToolPathMapping : public testing::TestWithParam<MapCase> {};

TEST_P(ToolPathMapping, GivesAPathOfThisHost)
{
    QString expected = QString::fromUtf8(GetParam().expected);
    // The marks are followed directly by a relative path, so InstallRoot() has to end with a
    // slash: @bin/talasm becomes the root plus bin/talasm.
    expected.replace("@", Host::InstallRoot());
    expected.replace("%", "/w/p/");
    EXPECT_EQ(ToolPaths::MapToolPath(GetParam().stored, "/w/p/"), expected);
}

// Paths below C:\KORVAN match in upper or lower case, become lower case and lose .exe. A path on
// another drive keeps only its file name, so D:\tools\cc.exe becomes /w/p/cc.exe, and a host path
// passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    Windows, ToolPathMapping,
    testing::Values(
        MapCase{"NewStyleCompiler", "C:\\KORVAN\\BIN\\NEW\\ROZOD.EXE", "@bin/new/rozod"},
        MapCase{"ClassicAssembler", "c:\\korvan\\bin\\TALASM.EXE", "@bin/talasm"},
        MapCase{"OtherDriveMissingIsLookedUpInTheProject", "D:\\tools\\cc.exe", "%cc.exe"},
        MapCase{"HostPathStays", "/usr/bin/sdcc", "/usr/bin/sdcc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolPathOptions, InstallationPathsInOptionsAreMapped)
{
    const QString root = Host::InstallRoot();
    // Paths are replaced inside a longer text: the options around them keep their spelling and
    // case, while the path is put in lower case with forward slashes.
    EXPECT_EQ(ToolPaths::MapOptionText(
                  "--debug -I C:\\KORVAN\\INCLUDE_NEW -L C:\\KORVAN\\LIB\\BUILD\\SMALL"),
              "--debug -I " + root + "include_new -L " + root + "lib/build/small");
    // The path ends at the closing parenthesis, which must survive the replacement.
    EXPECT_EQ(ToolPaths::MapOptionText("DEBUG INCDIR(C:\\KORVAN\\INCLUDE_KEIL)"),
              "DEBUG INCDIR(" + root + "include_keil)");
    EXPECT_EQ(ToolPaths::MapOptionText("--model-small"), "--model-small");
}

}  // namespace
