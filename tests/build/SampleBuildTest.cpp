// The sample projects built with the real SDCC toolchain through the generated batch files.
#include "BuildTestSupport.h"

#include "build/BuildSummary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The data size of the direct area as the debug records give it: the distinct symbols of
// address space 'E' (internal RAM, directly addressed), each counted once with its size.
int DirectDataFromCdb(const QByteArray& cdb)
{
    // Captures the symbol name up to the first parenthesis and the byte count in braces.
    // MultilineOption lets ^ match at the start of every record, not just at the start of the
    // file.
    static const QRegularExpression re(QStringLiteral(R"(^S:([^(]*)\(\{(\d+)\}[^)]*\),E,)"),
                                       QRegularExpression::MultilineOption);
    QMap<QString, int> symbols;
    auto it = re.globalMatch(QString::fromLatin1(cdb));
    while (it.hasNext()) {
        const auto m = it.next();
        // Assigning by name, not adding, is what keeps a repeated record from counting twice: two
        // records of a 2-byte symbol still add 2 to the total.
        symbols[m.captured(1)] = m.captured(2).toInt();
    }
    int total = 0;
    for (int size : symbols) {
        total += size;
    }
    return total;
}

// Adds nothing to BuildTest; it gives these tests a suite name of their own.
class SampleBuild : public BuildTest {};

// Compares the printed summary with figures worked out independently from the files the build
// left: code size and sums from the hex file, direct data from the debug records. The build goes
// on after Build() returns, so nothing may be read before WaitForBuild().
TEST_F(SampleBuild, TickerBuildsFromCleanTreeWithCheckedSummary)
{
    CopySample("ticker");
    Open("ticker", "ticker");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    const QString tab = BuildTab();
    ASSERT_EQ(m_results, QStringList{"ok"}) << tab.toStdString();

    const QByteArray hex = Bytes("ticker/ticker.hex");
    const HexFacts facts = ReadHexFacts(hex);
    EXPECT_GT(facts.records, 10);
    // Rewritten in 16-byte records with CRLF line ends.
    for (const QByteArray& line : hex.split('\n')) {
        // The end record and the empty piece after the last line feed are exempt. Every other
        // record must start with the length 0x10, the last data record included. Splitting at the
        // line feed leaves the carriage return on the line, which a prefix test ignores.
        if (!line.isEmpty() && !line.startsWith(":00000001FF")) {
            EXPECT_TRUE(line.startsWith(":10")) << line.toStdString();
        }
    }
    EXPECT_TRUE(
        tab.contains(QStringLiteral("Total Program Size     = %1 bytes\n").arg(facts.highest)))
        << tab.toStdString();
    const int data = DirectDataFromCdb(Bytes("ticker/ticker.cdb"));
    EXPECT_EQ(data, 8);
    EXPECT_TRUE(tab.contains(QStringLiteral("Total Data Size        = data : %1 bytes, idata : 4 "
                                            "bytes, xdata : 24 bytes\n")
                                 .arg(data)))
        << tab.toStdString();
    // The sum line must be the very last text in the tab. The checksum is the two's complement of
    // the sum's low byte: a sum of 0x1234 gives 0x100 - 0x34 = 0xCC. The third figure is padded
    // with zeros to four digits, the first two are not padded.
    EXPECT_TRUE(tab.endsWith(QStringLiteral("\n< Sum of Data = 0x%1, Checksum = 0x%2 Quintark "
                                            "checksum = 0x%3 >\n")
                                 .arg(QString::number(facts.sum, 16).toUpper())
                                 .arg(QString::number(0x100 - (facts.sum & 0xFF), 16).toUpper())
                                 .arg(QString::number(facts.quintark, 16).toUpper(), 4, u'0')))
        << tab.toStdString();
}

// Builds twice with no edit in between. The second run must leave the hex file's time alone and
// still report success, so its summary has to come from files that are already there.
TEST_F(SampleBuild, NothingChangedSkipsEveryStepAndStillShowsTheSummary)
{
    CopySample("ticker");
    Open("ticker", "ticker");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    ASSERT_EQ(m_results, QStringList{"ok"}) << BuildTab().toStdString();
    // Both are taken before the second build, which changes what the tab shows.
    const auto hexTime = QFileInfo(Path("ticker/ticker.hex")).lastModified();
    const QByteArray firstSummary = BuildTab().toUtf8();

    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    const QString tab = BuildTab();
    // m_results grows by one entry per build and is not reset between them, so two successful
    // builds leave two entries.
    EXPECT_EQ(m_results, (QStringList{"ok", "ok"}));
    for (const char* source : {"main.c", "timer.c", "events.c"}) {
        EXPECT_TRUE(tab.contains(
            QStringLiteral("Skipping ... %1 (no relevant changes detected)\n").arg(source)))
            << tab.toStdString();
    }
    EXPECT_TRUE(tab.contains("Skipping ... Link (no relevant changes detected)\n"));
    EXPECT_FALSE(tab.contains("rozod")) << "no tool ran:\n" << tab.toStdString();
    EXPECT_EQ(QFileInfo(Path("ticker/ticker.hex")).lastModified(), hexTime);
    // The same figures as after the real link.
    const QString sumLine = QString::fromUtf8(firstSummary).section("< Sum of Data", 1);
    // section() from field 1 returns the text behind the marker "< Sum of Data", so the comparison
    // covers all three figures of the first build.
    EXPECT_TRUE(tab.endsWith(sumLine)) << tab.toStdString();
    EXPECT_TRUE(tab.contains("Total Program Size"));
}

TEST_F(SampleBuild, TouchingOneSourceCompilesOnlyItAndRelinks)
{
    CopySample("ticker");
    // Every input is given an age before the first build, so that the later write to timer.c
    // stands out as the only change.
    for (const char* file : {"main.c", "timer.c", "events.c", "ticker.h"}) {
        SetAge(Path(QStringLiteral("ticker/") + file), 600);
    }
    Open("ticker", "ticker");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    ASSERT_EQ(m_results, QStringList{"ok"});
    const QByteArray before = Bytes("ticker/ticker.hex");

    // A changed constant: the object and the image must change.
    QByteArray timer = Bytes("ticker/timer.c");
    timer.replace("#define RELOAD_LOW 0x18", "#define RELOAD_LOW 0x19");
    Write("ticker/timer.c", timer);
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    const QString tab = BuildTab();
    EXPECT_EQ(m_results, (QStringList{"ok", "ok"})) << tab.toStdString();
    const QString comp = QString::fromUtf8(Bytes("ticker/comp.bat"));
    // The compiler is called once per source that needs compiling, so a single mention in comp.bat
    // proves that the other two were left out.
    EXPECT_EQ(comp.count("rozod"), 1) << comp.toStdString();
    // The guard after each compile leaves the batch file when the object is missing. The command
    // line ends in CRLF while the guard lines end in a bare line feed, and the match depends on
    // exactly these bytes.
    EXPECT_TRUE(comp.contains(" timer.c\r\n@echo off\nif not exist timer.rel exit\n@echo on\n"))
        << comp.toStdString();
    EXPECT_TRUE(tab.contains("Skipping ... main.c (no relevant changes detected)\n"));
    EXPECT_TRUE(tab.contains("Skipping ... events.c (no relevant changes detected)\n"));
    EXPECT_FALSE(tab.contains("Skipping ... Link"));
    EXPECT_NE(Bytes("ticker/ticker.hex"), before);
}

TEST_F(SampleBuild, SyntaxErrorStopsTheBuildAndItsLineOpensTheSource)
{
    CopySample("ticker");
    QByteArray events = Bytes("ticker/events.c");
    events.replace("head = 0;", "head = 0");  // line 10 loses its semicolon
    Write("ticker/events.c", events);
    Open("ticker", "ticker");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    const QString tab = BuildTab();
    EXPECT_EQ(m_results, QStringList{"error"});
    EXPECT_FALSE(QFileInfo::exists(Path("ticker/ticker.hex")));
    // The guard lines stop comp.bat at the missing object; the link names it.
    EXPECT_TRUE(tab.contains(
        QStringLiteral("\nCannot Link ... cannot find %1\n").arg(Path("ticker/events.rel"))))
        << tab.toStdString();
    QString diagnostic;
    // The first line that starts with the source name is taken, because later ones may only be
    // consequences of the first error.
    for (const QString& line : tab.split(u'\n')) {
        if (line.startsWith("events.c:")) {
            diagnostic = line;
            break;
        }
    }
    ASSERT_FALSE(diagnostic.isEmpty()) << tab.toStdString();
    EXPECT_TRUE(m_build.OpenDiagnostic(diagnostic));
    EXPECT_EQ(m_openedPath, Path("ticker/events.c"));
    EXPECT_EQ(m_openedLine, 11 - 1) << diagnostic.toStdString();
}

// Covers two states of the tree with the same unusable compiler path: without any earlier output,
// where the search for the main source fails, and after a good build, where that search succeeds
// and the link step reports the missing object instead.
TEST_F(SampleBuild, MissingCompilerIsReportedAndTheLinkNamesTheObject)
{
    CopySample("ticker");
    Open("ticker", "ticker");
    // Kept so that the real compiler can be put back for the good build in the middle.
    const QString compiler = m_settings.m_CompilerPath;
    const QString notRecognized =
        QStringLiteral("'%1' is not recognized as an internal or external command,\noperable "
                       "program or batch file.\n")
            .arg(Path("no-such-tools/rozod"));

    // From a clean tree there is no compiler output to find the main source in.
    m_settings.m_CompilerPath = Path("no-such-tools/rozod");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_TRUE(BuildTab().contains(notRecognized)) << BuildTab().toStdString();
    EXPECT_EQ(
        m_ui.Messages(),
        (QStringList{
            QStringLiteral("\ncannot find %1\ncannot be compiled.").arg(Path("ticker/main.asm")),
            "not found main source"}));
    EXPECT_EQ(m_results, QStringList{"error"});
    // The state must be back at 0 after a failure too, or the builds that follow in this test
    // would not start from an idle pipeline.
    EXPECT_EQ(m_state.Value(), 0);

    // After a good build the compiler's old output is there: the link names the missing object.
    m_settings.m_CompilerPath = compiler;
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    ASSERT_EQ(m_results.last(), "ok");
    m_settings.m_CompilerPath = Path("no-such-tools/rozod");
    // The good build left main.rel and ticker.hex behind. The checks below hold only if the
    // rebuild removes both before compiling, since otherwise the old object would be linked again.
    m_build.ReBuildAll();
    ASSERT_TRUE(WaitForBuild());
    const QString tab = BuildTab();
    EXPECT_TRUE(tab.contains(notRecognized)) << tab.toStdString();
    EXPECT_TRUE(tab.contains(
        QStringLiteral("\nCannot Link ... cannot find %1\n").arg(Path("ticker/main.rel"))));
    EXPECT_EQ(m_results.last(), "error");
    EXPECT_FALSE(QFileInfo::exists(Path("ticker/ticker.hex")));
    EXPECT_EQ(m_state.Value(), 0);
    EXPECT_FALSE(m_build.FollowUpPending());
}

TEST_F(SampleBuild, AnUnresolvedSymbolFailsTheBuildThoughTheLinkerWroteAnImage)
{
    CopySample("ticker");
    QByteArray events = Bytes("ticker/events.c");
    // The call goes into a function body and the prototype to the top of the file, so the compiler
    // accepts the source and the fault first shows at link time. SDCC puts an underscore before C
    // names, which is why the message says _missing_function.
    events.replace("    head = 0;\n", "    head = 0;\n    missing_function();\n");
    events.prepend("void missing_function(void);\n");
    Write("ticker/events.c", events);
    Open("ticker", "ticker");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    const QString tab = BuildTab();
    EXPECT_TRUE(tab.contains("Undefined Global '_missing_function'")) << tab.toStdString();
    // The image has to be gone, so that a program with an unresolved call cannot be mistaken for a
    // good result.
    EXPECT_FALSE(QFileInfo::exists(Path("ticker/ticker.hex")));
    EXPECT_EQ(m_results, QStringList{"error"});
}

// The order matters: the library is made first, because the project's link needs Libmathlib.a to
// exist. The build then has to bring C, assembler and library code together in one image.
TEST_F(SampleBuild, MixedProjectLinksItsAssemblerAndTheLibraryItMade)
{
    CopySample("mixed");
    Open("mixed", "mixed");
    ASSERT_TRUE(m_build.CanMakeLibrary());
    m_build.MakeLibrary();
    ASSERT_TRUE(WaitForBuild());
    ASSERT_TRUE(QFileInfo::exists(Path("mixed/mathlib/Libmathlib.a"))) << BuildTab().toStdString();
    const QString lib = QString::fromUtf8(Bytes("mixed/libcomp.bat"));
    // The header of the library's list adds no object to the archive.
    EXPECT_TRUE(lib.contains(QStringLiteral("/bin/new/ar cr Libmathlib.a crc8.rel scale.rel\r\n")))
        << lib.toStdString();
    EXPECT_TRUE(lib.contains(QStringLiteral("cd %1\r\n").arg(Path("mixed/mathlib/"))));
    EXPECT_EQ(m_state.Value(), 0);

    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    const QString tab = BuildTab();
    // One entry after two runs: making the library adds nothing to m_results, only the build does.
    ASSERT_EQ(m_results, QStringList{"ok"}) << tab.toStdString();
    // main.c is listed last but holds the vector table, so its object leads the link.
    const QString link = QString::fromUtf8(Bytes("mixed/link.bat"));
    // The library appears here under its short name; the argument tests show -lmathlib being
    // turned into -lLibmathlib.a when that archive lies on the -L path.
    EXPECT_TRUE(link.contains(" main.rel util.rel -L. -lmathlib -o mixed.hex\r\n"))
        << link.toStdString();
    const HexFacts facts = ReadHexFacts(Bytes("mixed/mixed.hex"));
    EXPECT_TRUE(
        tab.contains(QStringLiteral("Total Program Size     = %1 bytes\n").arg(facts.highest)));
    EXPECT_TRUE(tab.contains(
        QStringLiteral("< Sum of Data = 0x%1,").arg(QString::number(facts.sum, 16).toUpper())));
    EXPECT_TRUE(tab.contains("xdata : 8 bytes\n")) << tab.toStdString();
    // The library code is in the image: its functions are in the map.
    const QByteArray map = Bytes("mixed/mixed.map");
    // Linkers take a library module only when something refers to it, so the symbol in the map
    // shows both that the archive was found and that its code was used.
    EXPECT_TRUE(map.contains("_crc8")) << "library not linked";
    EXPECT_TRUE(map.contains("_nibble_swap")) << "assembler module not linked";
}

TEST_F(SampleBuild, AssemblerErrorOpensTheAssemblerSource)
{
    CopySample("mixed");
    QByteArray util = Bytes("mixed/util.asm");
    // The 8051's swap works on the accumulator only and there is no register r9, so the assembler
    // must reject this line.
    util.replace("\tswap\ta\n", "\tswap\tr9\n");
    Write("mixed/util.asm", util);
    Open("mixed", "mixed");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    const QString tab = BuildTab();
    EXPECT_EQ(m_results, QStringList{"error"});
    // The message is searched for anywhere in the tab, then cut at the next line feed, since
    // OpenDiagnostic() takes one single line.
    const qsizetype at = tab.indexOf("?ASxxxx-Error-");
    ASSERT_GE(at, 0) << tab.toStdString();
    const QString line = tab.mid(at).section(u'\n', 0, 0);
    const int expected = QString::fromUtf8(util).left(util.indexOf("swap\tr9")).count(u'\n') + 1;
    EXPECT_TRUE(m_build.OpenDiagnostic(line)) << line.toStdString();
    EXPECT_EQ(m_openedPath, Path("mixed/util.asm"));
    EXPECT_EQ(m_openedLine, expected - 1);
}

TEST_F(SampleBuild, CleanRemovesTheBuildOutputAndKeepsTheSources)
{
    CopySample("mixed");
    Open("mixed", "mixed");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    // Makes sure that a generated .asm file is present, so the clean has to tell it from util.asm,
    // which has the same extension but is a source.
    ASSERT_TRUE(QFileInfo::exists(Path("mixed/main.asm")));
    m_build.Clean();
    // Clean() has finished when it returns, so there is no wait. Only plain files of the project
    // folder are listed; the mathlib folder is not part of this check.
    QStringList left = QDir(Path("mixed")).entryList(QDir::Files);
    left.sort();
    // mixed.lk and friends are gone; util.asm is a source and stays.
    EXPECT_EQ(left, (QStringList{"main.c", "mixed.h", "mixed.tvp", "util.asm"}));
}

// Type 5 copies only the hex file, while type 6 adds the sources, the header and the project file
// but no intermediate output such as objects or listings.
TEST_F(SampleBuild, BackupsCopyTheImageOrEverything)
{
    CopySample("ticker");
    Open("ticker", "ticker");
    // A fixed clock makes the folder name predictable: 7 March 2024, 9:05 gives 2024_03_07_09_05,
    // with every part padded to two digits.
    m_build.SetClock([] { return QDateTime(QDate(2024, 3, 7), QTime(9, 5)); });
    m_settings.m_BackupType = 5;
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    const QString output = Path("ticker/Backup/2024_03_07_09_05/");
    EXPECT_EQ(QDir(output).entryList(QDir::Files), QStringList{"ticker.hex"});
    EXPECT_EQ(KorvanTest::ReadFile(output + "ticker.hex"), Bytes("ticker/ticker.hex"));

    // Another time gives the second backup a folder of its own, so the hex file of the first
    // cannot show up in its listing.
    m_build.SetClock([] { return QDateTime(QDate(2024, 12, 31), QTime(23, 59)); });
    m_settings.m_BackupType = 6;
    m_build.ReBuildAll();
    ASSERT_TRUE(WaitForBuild());
    QStringList all = QDir(Path("ticker/Backup/2024_12_31_23_59/")).entryList(QDir::Files);
    all.sort();
    EXPECT_EQ(all, (QStringList{"events.c", "main.c", "ticker.h", "ticker.hex", "ticker.tvp",
                                "timer.c"}));
}

// Backup All keeps same-named sources of different directories apart, by their relative paths.
TEST_F(SampleBuild, BackupAllKeepsSameNamedSourcesApart)
{
    Write("p/main.c", "#include \"util.h\"\nvoid main(void) { volatile int x = ONE; (void)x; }\n");
    Write("p/util.h", "#define ONE 1\n");
    Write("p/sub/util.h", "#define TWO 2\n");
    Write("elsewhere/util.h", "#define THREE 3\n");
    // Three entries share the name util.h: one beside the project file, one in a subfolder and one
    // given by an absolute path outside the project.
    WriteProject("p", "demo", {"main.c", "util.h", "sub/util.h", Path("elsewhere/util.h")});
    Open("p", "demo");
    m_build.SetClock([] { return QDateTime(QDate(2024, 3, 7), QTime(9, 5)); });
    m_settings.m_BackupType = 6;
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    ASSERT_EQ(m_results, QStringList{"ok"}) << BuildTab().toStdString();
    const QString folder = "p/Backup/2024_03_07_09_05/";
    EXPECT_EQ(Bytes(folder + "util.h"), "#define ONE 1\n");
    EXPECT_EQ(Bytes(folder + "sub/util.h"), "#define TWO 2\n");
    // A file from outside keeps its whole absolute path below "outside", so /t/elsewhere/util.h
    // would land in outside/t/elsewhere/util.h and cannot collide with a project file.
    EXPECT_EQ(Bytes(folder + "outside" + QDir::cleanPath(Path("elsewhere/util.h"))),
              "#define THREE 3\n");
    EXPECT_EQ(Bytes(folder + "demo.hex"), Bytes("p/demo.hex"));
}

// A symbolic link in the backup folder's way (the folder itself, the dated folder, a file in it)
// is never followed: nothing lands where it points, and the build output names it.
TEST_F(SampleBuild, BackupNeverFollowsALink)
{
    Write("p/main.c", "void main(void) { for (;;) { } }\n");
    WriteProject("p", "demo", {"main.c"});
    Write("away/keep.txt", "kept\n");
    Open("p", "demo");
    m_build.SetClock([] { return QDateTime(QDate(2024, 3, 7), QTime(9, 5)); });
    m_settings.m_BackupType = 6;
    const QString dated = "p/Backup/2024_03_07_09_05";
    // Each round places the link one level deeper: the backup folder, the dated folder, then a
    // file in it.
    for (const QString& link : {QString("p/Backup"), dated, dated + "/main.c"}) {
        SCOPED_TRACE(link.toStdString());
        QFile::remove(Path("p/Backup"));  // the link of the round before, never what it points to
        // Clears a real backup folder left by an earlier round. The link has to be removed first,
        // since otherwise this call would work on the folder it points to.
        QDir(Path("p/Backup")).removeRecursively();
        QDir().mkpath(QFileInfo(Path(link)).absolutePath());
        // away/main.c does not exist, so the third link dangles. Writing through it would create
        // the file, and the listing of away below would show it.
        const QString target = link.endsWith(".c") ? Path("away/main.c") : Path("away");
        ASSERT_TRUE(QFile::link(target, Path(link)));
        m_results.clear();
        m_build.ReBuildAll();
        ASSERT_TRUE(WaitForBuild());
        // A refused backup does not fail the build; it is only reported in the tab.
        EXPECT_EQ(m_results, QStringList{"ok"});
        EXPECT_EQ(QDir(Path("away")).entryList(QDir::Files), QStringList{"keep.txt"});
        // Covers the first round, where following p/Backup would create the dated folder inside
        // away, which a listing of plain files does not show.
        EXPECT_FALSE(QFileInfo::exists(Path("away/2024_03_07_09_05")));
        EXPECT_TRUE(BuildTab().contains("Cannot back up " + Path(link) +
                                        " (a symbolic link: not followed)"))
            << BuildTab().toStdString();
    }
    // The files beside a refused one are still copied.
    EXPECT_EQ(Bytes(dated + "/demo.hex"), Bytes("p/demo.hex"));
}

// The same command ends in one of two ways depending on the device. The counters run through both
// halves, so an unchanged m_programStarts after the second shows that the debugger was not started
// again.
TEST_F(SampleBuild, BuildAndRunStartsTheProgramOrTheFlashUpdate)
{
    CopySample("ticker");
    Open("ticker", "ticker");
    m_build.BuildAndRun();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(m_results, QStringList{"ok"});
    EXPECT_EQ(m_programStarts, 1);
    EXPECT_EQ(m_flashUpdates, 0);

    m_settings.m_Device = "-G VA80D590O";  // flash-only: Update flash instead of the debugger
    m_build.BuildAndRun();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(m_programStarts, 1);
    EXPECT_EQ(m_flashUpdates, 1);
    EXPECT_EQ(m_state.Value(), 0);
}

TEST_F(SampleBuild, BuildAndRunDuringADebugSessionStopsItAndRetries)
{
    CopySample("ticker");
    Open("ticker", "ticker");
    m_sessionActive = true;
    // The answer No must leave everything as it was: the session goes on and no retry is
    // scheduled.
    m_ui.ScriptAnswers({false});
    m_build.BuildAndRun();
    EXPECT_EQ(m_ui.Questions(), QStringList{CBuildPipeline::kAskStopDebugger});
    EXPECT_EQ(m_debuggerStops, 0);
    EXPECT_FALSE(m_ui.TimerArmed(IUserInterface::TimerBuildAndRun));

    m_ui.ScriptAnswers({true});
    m_build.BuildAndRun();
    EXPECT_EQ(m_debuggerStops, 1);
    // The command does not build at once after Yes. It arms a timer, and the retry comes from
    // there, as the test does not call BuildAndRun() again.
    EXPECT_TRUE(m_ui.TimerArmed(IUserInterface::TimerBuildAndRun));
    // Waits for the program start first, because right after the command the build may not have
    // begun and there would be nothing for WaitForBuild() to wait for.
    ASSERT_TRUE(KorvanTest::WaitUntil([this] { return m_programStarts == 1; }, 60000));
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(m_results, QStringList{"ok"});
}

}  // namespace
