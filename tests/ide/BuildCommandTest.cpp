// `brisolt --build` as a makefile's user scripts it: the program started on a copy of the demo
// workspace, its exit code, what it prints and the files it leaves; real builds.
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs `brisolt --build` as a child process on a private copy of the demo workspace and compares
// exit code, standard output, standard error and the presence of demo.hex. The fixture makes a
// fresh copy for every test, and each call goes through Brisolt, which returns an Outcome. Within
// a test the calls share the directory, so the build steps build on one another.
const QString kBrisolt = QStringLiteral(KORVAN_BIN_DIR "/brisolt");
const QString kSamples = QStringLiteral(KORVAN_SAMPLES);

struct Outcome {
    // -1 means the program did not finish in time or did not start, -2 that it crashed; no row
    // expects either.
    int exitCode = -1;
    QString out;
    QString err;
};

class BuildCommand : public testing::Test {
protected:
    // Runs anew for each test, so none starts with the objects or the HEX file of another.
    BuildCommand()
    {
        QDir().mkpath(m_dir.filePath("system"));
        for (const char* name : {"demo.tvp", "main.c"}) {
            QFile::copy(kSamples + "/demo/" + name, Path(name));
        }
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    Outcome Brisolt(const QStringList& arguments) const
    {
        QProcess brisolt;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KORVAN_SYSTEM_DIR", m_dir.filePath("system"));
        brisolt.setProcessEnvironment(environment);
        // The channels stay separate here, because the tests check that complaints go to standard
        // error and leave standard output empty.
        brisolt.start(kBrisolt, arguments);
        Outcome run;
        if (!brisolt.waitForFinished(180000)) {
            brisolt.kill();
            brisolt.waitForFinished();
            return run;
        }
        run.exitCode = brisolt.exitStatus() == QProcess::NormalExit ? brisolt.exitCode() : -2;
        run.out = QString::fromLocal8Bit(brisolt.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(brisolt.readAllStandardError());
        return run;
    }

    QTemporaryDir m_dir;
};

TEST_F(BuildCommand, BuildsRebuildsAndCleansWithTheExitStatusOfTheOutcome)
{
    const QString tvp = Path("demo.tvp");
    // The order of the rows is part of the test: the second finds the result of the first and
    // skips the link, --rebuild has to compile although nothing changed, and --clean removes what
    // the others made.
    const struct {
        const char* name;
        QStringList arguments;
        int exitCode;
        const char* outHas;
        bool hexAfter;
    } rows[] = {
        {"build", {"--build", tvp}, 0, "Total Program Size", true},
        {"nothing changed", {"--build", tvp}, 0, "Skipping ... Link", true},
        {"rebuild", {"--build", tvp, "--rebuild"}, 0, "-c -G DO80Z520 main.c", true},
        {"clean", {"--build", tvp, "--clean"}, 0, "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome run = Brisolt(row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(row.outHas))) << run.out.toStdString();
        EXPECT_EQ(QFileInfo::exists(Path("demo.hex")), row.hexAfter);
    }
    // The HEX file of the build is the program: its records end with the end record.
    ASSERT_EQ(Brisolt({"--build", tvp}).exitCode, 0);
    const QByteArray hex = KorvanTest::ReadFile(Path("demo.hex"));
    EXPECT_TRUE(hex.startsWith(':'));
    // Trimming drops the line ending after the last record. That record has no data, address 0000,
    // type 01 and the checksum FF, since 01 + FF is 0 in the low byte.
    EXPECT_TRUE(hex.trimmed().endsWith(":00000001FF")) << hex.right(40).toStdString();
}

TEST_F(BuildCommand, ABuildErrorExitsWithOneAndPrintsTheCompilerDiagnostic)
{
    QFile source(Path("main.c"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly | QIODevice::Truncate));
    source.write("void main(void) { undeclared = 1; }\n");
    // Flushes the text to disk before the program reads it.
    source.close();
    const Outcome run = Brisolt({"--build", Path("demo.tvp")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains("main.c:1: error")) << run.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("demo.hex")));
}

TEST_F(BuildCommand, BadUsageExitsWithTwoAndAMissingWorkspaceWithOne)
{
    // A wrong command line gives 2; a correct one that names a workspace that is not there gives
    // 1, like a failed build.
    const struct {
        QStringList arguments;
        int exitCode;
        const char* errHas;
    } rows[] = {
        {{"--build"}, 2, "--build needs a workspace file"},
        {{"--build", Path("demo.tvp"), "--rebuild", "--clean"}, 2, "at most one"},
        {{"--build", Path("demo.tvp"), "--fast"}, 2, "unknown argument --fast"},
        {{"--rebuild", "--build"}, 2, "--build needs a workspace file"},
        {{"--build", Path("none.tvp")}, 1, "cannot read the workspace file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        const Outcome run = Brisolt(row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(row.errHas))) << run.err.toStdString();
        // A script that reads standard output must not find an error message in it.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    // Two of the refused calls name a workspace that exists; the missing HEX file shows that they
    // were refused before anything was built.
    EXPECT_FALSE(QFileInfo::exists(Path("demo.hex")));
}

}  // namespace
