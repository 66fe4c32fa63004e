// compile_commands.json beside the workspace: written by every build, one entry per C source,
// and each entry's command, run by hand in its directory, compiles its source as the build did.
#include "BuildTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

class CompileDatabase : public BuildTest {
protected:
    // Two C sources and one assembler source; config.h only on an -I path of the options, and
    // main.c refuses to compile without the option's define.
    void WriteDefinedProject()
    {
        WriteProject("p", "db", {"main.c", "util.c", "start.asm"});
        Write("p/db.tvp", Bytes("p/db.tvp").replace("CompilerOption=--debug",
                                                    "CompilerOption=--debug -DBOARD=2 -I cfg"));
        Write("p/cfg/config.h", "#define LIMIT (BOARD * 10)\n");
        Write("p/main.c", "#include \"config.h\"\n#ifndef BOARD\n#error no BOARD\n#endif\n"
                          "int twice(int);\nvoid main(void) { twice(LIMIT); for (;;) {} }\n");
        Write("p/util.c", "#include <8051.h>\nint twice(int x) { P1 = x; return 2 * x; }\n");
        Write("p/start.asm", "\t.area CSEG (CODE)\nstart_marker:\n\tret\n");
    }

    QJsonArray Entries() const
    {
        return QJsonDocument::fromJson(Bytes("p/compile_commands.json")).array();
    }
};

TEST_F(CompileDatabase, EveryBuildWritesTheCompilerCommandOfEachCSource)
{
    WriteDefinedProject();
    Open("p", "db");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    ASSERT_EQ(m_results, QStringList{"ok"}) << BuildTab().toStdString();

    const QJsonArray entries = Entries();
    ASSERT_EQ(entries.size(), 2) << Bytes("p/compile_commands.json").toStdString();
    QStringList files;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString file = entry.value("file").toString();
        files << QFileInfo(file).fileName();
        EXPECT_EQ(entry.value("directory").toString(), QDir(Path("p")).absolutePath());
        QStringList arguments;
        for (const QJsonValue& a : entry.value("arguments").toArray()) {
            arguments << a.toString();
        }
        ASSERT_FALSE(arguments.isEmpty());
        // As the wrapper passes them: sdcc itself, the defines and include paths, no device.
        EXPECT_EQ(arguments.first(), "sdcc");
        EXPECT_TRUE(arguments.contains("-DBOARD=2")) << arguments.join(' ').toStdString();
        EXPECT_FALSE(arguments.contains("-G")) << arguments.join(' ').toStdString();
        // Run by hand, the command compiles the source again.
        const QString object = Path("p/" + QFileInfo(file).completeBaseName() + ".rel");
        ASSERT_TRUE(QFile::remove(object));
        QProcess sdcc;
        sdcc.setWorkingDirectory(entry.value("directory").toString());
        sdcc.setProcessChannelMode(QProcess::MergedChannels);
        sdcc.start(arguments.first(), arguments.mid(1));
        ASSERT_TRUE(sdcc.waitForFinished(60000));
        EXPECT_EQ(sdcc.exitCode(), 0) << sdcc.readAll().toStdString();
        EXPECT_TRUE(QFileInfo::exists(object)) << file.toStdString();
    }
    EXPECT_EQ(files, QStringList({"main.c", "util.c"}));

    // A build with nothing to do writes it again (an editor may have deleted it).
    ASSERT_TRUE(QFile::remove(Path("p/compile_commands.json")));
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(Entries().size(), 2);
}

TEST_F(CompileDatabase, AFileThatCannotBeWrittenIsReportedAndTheBuildGoesOn)
{
    WriteDefinedProject();
    // A directory in its place: the file cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(Path("p/compile_commands.json/x")));
    Open("p", "db");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(m_results, QStringList{"ok"});
    EXPECT_TRUE(BuildTab().contains("Cannot write " + Path("p/compile_commands.json")))
        << BuildTab().toStdString();
    EXPECT_TRUE(QFileInfo::exists(Path("p/db.hex")));
}

}  // namespace
