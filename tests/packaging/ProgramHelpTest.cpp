// Each program's --help is one text in the usual style and its manual page is made from it;
// bad usage is one error line and a hint, each line ended.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <vector>

namespace {

// What one finished program left behind. A status of -1 stands for a program that did not finish
// in time, did not start or crashed, so it cannot be taken for the 0 or 2 the tests expect.
struct ProgramRun {
    int status = -1;
    QString out;
    QString err;
};

// withDisplay false: no display server and no Qt platform named, as on a server or in CI.
ProgramRun Start(const QString& program, const QStringList& arguments, bool withDisplay = true)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the window programs start on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!withDisplay) {
        // The platform name set just above has to go as well, or Qt would still find a platform to
        // use.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
            env.remove(QString::fromLatin1(name));
        }
    }
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KORVAN_BIN_DIR "/") + program, arguments);
    ProgramRun run;
    // Also false when the program could not be started at all. The caller then gets status -1 and
    // empty texts.
    if (!process.waitForFinished(30000)) {
        process.kill();
        // Waits for the killed process to end before the QProcess is destroyed.
        process.waitForFinished();
        return run;
    }
    // After a crash the exit code means nothing, so it is replaced by -1.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// One program and the command lines it must refuse; each entry of badUsages is a complete argument
// list for one start.
struct ProgramCase {
    const char* name;
    const char* program;
    std::vector<QStringList> badUsages;
};

// Found by GoogleTest through the argument's namespace; failures then show the program's name.
void PrintTo(const ProgramCase& row, std::ostream* os)
{
    *os << row.name;
}

class ProgramHelpTest : public testing::TestWithParam<ProgramCase> {};

}  // namespace

TEST_P(ProgramHelpTest, HelpIsOneTextInTheUsualStyle)
{
    const QString program = QString::fromLatin1(GetParam().program);
    const ProgramRun help = Start(program, {QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    // Requested help is output, not an error, so it must be on standard output alone.
    EXPECT_EQ(help.err, QString());
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: ") + program + u' '))
        << help.out.toStdString();
    EXPECT_EQ(help.out.count(QStringLiteral("Usage:")), 1) << "a second usage block:\n"
                                                           << help.out.toStdString();
    EXPECT_TRUE(help.out.endsWith(u'\n'));
    // The limit is 100 characters a line. The empty piece behind the last newline passes too.
    for (const QString& line : help.out.split(u'\n')) {
        EXPECT_LE(line.size(), 100) << line.toStdString();
    }
    EXPECT_EQ(Start(program, {QStringLiteral("-h")}).out, help.out);
}

// Usage errors have the status 2, and standard output stays empty, so a script reading it gets no
// stray text.
TEST_P(ProgramHelpTest, BadUsageIsAnErrorLineAndAHint)
{
    const QString program = QString::fromLatin1(GetParam().program);
    for (const QStringList& arguments : GetParam().badUsages) {
        // Names the refused command line in the failures of this round.
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const ProgramRun bad = Start(program, arguments);
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.out, QString());
        const QStringList lines = bad.err.split(u'\n');
        // Two ended lines split into three pieces, the last one empty. The assertion also guards
        // the indexes below, so it must stay ahead of them.
        ASSERT_EQ(lines.size(), 3) << bad.err.toStdString();  // two lines, each ended
        EXPECT_TRUE(lines[0].startsWith(program + QStringLiteral(": "))) << bad.err.toStdString();
        EXPECT_EQ(lines[1], QStringLiteral("Try '%1 --help' for more information.").arg(program));
        EXPECT_EQ(lines[2], QString());
    }
}

// The page is generated from the text at build time: every option of the text is on it, and
// groff finds nothing to warn about.
TEST_P(ProgramHelpTest, ManualPageCarriesEveryOptionOfTheHelp)
{
    const QString program = QString::fromLatin1(GetParam().program);
    const QString pagePath = QStringLiteral(KORVAN_MAN_DIR "/") + program + QStringLiteral(".1");
    QFile file(pagePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pagePath.toStdString();
    const QString page = QString::fromUtf8(file.readAll());
    const QString help = Start(program, {QStringLiteral("--help")}).out;

    // The lookbehind keeps a double hyphen inside a word, or behind another hyphen, from counting
    // as an option.
    const QRegularExpression option(QStringLiteral(R"((?<![\w-])--[a-z][a-z-]*)"));
    int options = 0;
    for (const auto& m : option.globalMatch(help)) {
        // The page writes hyphens escaped and options in bold, so --help is looked for as
        // \fB\-\-help\fR.
        QString roff = m.captured();
        roff.replace(u'-', QStringLiteral("\\-"));
        EXPECT_TRUE(page.contains(QStringLiteral("\\fB") + roff + QStringLiteral("\\fR")))
            << m.captured().toStdString();
        ++options;
    }
    // Without this, an empty help text would pass, since the loop would have nothing to check.
    EXPECT_GE(options, 3);
    EXPECT_TRUE(
        page.startsWith(QStringLiteral(".TH ") + program.toUpper() + QStringLiteral(" 1 ")));

    // The checks above need no groff and have already run; only the check of the formatting is
    // skipped.
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    if (groff.isEmpty()) {
        GTEST_SKIP() << "groff is not installed";
    }
    QProcess check;
    // -ww turns on the warnings and -z drops the formatted page. Warnings arrive on standard
    // error, so that has to be empty in addition to the exit code being 0.
    check.start(groff, {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"),
                        QStringLiteral("-Tutf8"), pagePath});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0);
    EXPECT_EQ(QString::fromLocal8Bit(check.readAllStandardError()), QString());
}

// Each program gets an unknown option behind one it knows. The further rows use only known
// options, in a combination or with a value that has to be refused in the same two lines.
INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramHelpTest,
    testing::Values(ProgramCase{"Brisolt", "brisolt", {{"--batch", "x.mac", "--frobnicate"}}},
                    ProgramCase{"Kelvaspar",
                                "kelvaspar",
                                {{"--erase", "--frobnicate"},
                                 {"--eeprom", "--device", "ZENVA1.1", "--erase"}}},
                    ProgramCase{"RariroSim",
                                "rariro-sim",
                                {{"--exec", "x.hex", "--frobnicate"},
                                 {"--link", "/nonexistent/x", "--baud", "7"}}}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Without a display the window programs say so and name what works headless, instead of Qt's
// abort.
TEST(NoDisplayTest, TheWindowProgramsSayWhatWorksWithoutADisplay)
{
    // Each text in named must occur somewhere in the error output; their order and the words
    // around them are free.
    const struct {
        const char* program;
        QStringList named;
    } rows[] = {
        {"brisolt", {"no display found", "--batch", "--dap", "--help"}},
        {"kelvaspar", {"no display found", "--port simulator --auto", "--help"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.program);
        // No arguments, so the program would open its window.
        const ProgramRun run = Start(QString::fromLatin1(row.program), {}, false);
        // An abort would come back from Start as -1, so 2 shows that the program ended by itself.
        EXPECT_EQ(run.status, 2) << run.err.toStdString();
        for (const QString& text : row.named) {
            EXPECT_TRUE(run.err.contains(text)) << run.err.toStdString();
        }
    }
}

}  // namespace
