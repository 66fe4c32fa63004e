/*
 * Builds macro runs by hand, turns them into report text and reads that text back with an XML
 * parser, so the checks see what a consumer of the report would see and not how it was escaped.
 * Parse flattens the XML into a suite with its cases, and SampleRun supplies a run with one failed
 * check for both the text and the file tests. The remaining tests cover how a macro's end and its
 * faults add cases of their own, and what a failed write leaves on disk.
 */
#include "macro/JUnitReport.h"
#include "TestEnvironment.h"
#include "host/AtomicFile.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

struct ParsedCase {
    QString name;
    QString failure;  // the failure's message; empty when passed
    QString output;
};

// The counts start at -1, so a report without a testsuite element cannot pass for one that counted
// zero.
struct ParsedSuite {
    QString name;
    int tests = -1;
    int failures = -1;
    std::vector<ParsedCase> cases;
};

// A failure or system-out element goes to the case opened last, so it must come after its testcase
// start tag. Malformed XML also ends the loop, because atEnd turns true on an error; the check
// after the loop is what tells that from a complete document.
ParsedSuite Parse(const QString& text)
{
    ParsedSuite suite;
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto attributes = xml.attributes();
        if (xml.name() == u"testsuite") {
            suite.name = attributes.value("name").toString();
            suite.tests = attributes.value("tests").toInt();
            suite.failures = attributes.value("failures").toInt();
        } else if (xml.name() == u"testcase") {
            suite.cases.push_back({attributes.value("name").toString(), {}, {}});
        } else if (xml.name() == u"failure") {
            suite.cases.back().failure = attributes.value("message").toString();
        } else if (xml.name() == u"system-out") {
            suite.cases.back().output = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return suite;
}

// The second command holds '<' and '&', which would break the XML if they were written unescaped.
// Its failure is already an outcome, so the OutcomeFailed end must not count it again: three
// cases, one failure.
MacroRun SampleRun()
{
    MacroRun run;
    run.outcomes.push_back({"Build", true, {}, {"MACRO : Build\n"}});
    run.outcomes.push_back({"ASSERT,a<b&c,0x10",
                            false,
                            "MACRO : ASSERT_ERROR \n",
                            {"MACRO : ASSERT,a<b&c,0x10\n", "MACRO : ASSERT_ERROR \n"}});
    run.outcomes.push_back({"Go", true, {}, {"MACRO : Go\n"}});
    run.end = MacroEnd{MacroEndReason::OutcomeFailed, "ASSERT,a<b&c,0x10", "", {}};
    return run;
}

TEST(JUnitReportTest, OneCaseForEachOutcomeWithItsLogAndFailure)
{
    const ParsedSuite suite = Parse(JUnitReportText("blink \"nightly\"", SampleRun()));
    EXPECT_EQ(suite.name, "blink \"nightly\"");
    EXPECT_EQ(suite.tests, 3);
    EXPECT_EQ(suite.failures, 1);
    ASSERT_EQ(suite.cases.size(), 3u);
    EXPECT_EQ(suite.cases[1].name, "ASSERT,a<b&c,0x10");
    // The message loses the trailing blank and line end of the error text, while the output below
    // keeps both.
    EXPECT_EQ(suite.cases[1].failure, "MACRO : ASSERT_ERROR");
    EXPECT_EQ(suite.cases[1].output, "MACRO : ASSERT,a<b&c,0x10\nMACRO : ASSERT_ERROR \n");
    EXPECT_TRUE(suite.cases[0].failure.isEmpty());
    EXPECT_EQ(suite.cases[2].output, "MACRO : Go\n");
}

struct EndRow {
    friend void PrintTo(const EndRow& row, std::ostream* os) { *os << row.name; }
    const char* name;
    std::optional<MacroEndReason> reason;  // nullopt: no end recorded
    int failures;
};

class JUnitEndTest : public testing::TestWithParam<EndRow> {};

// A macro that ended early without a failed check must still fail the report.
TEST_P(JUnitEndTest, EarlyEndIsAFailedCase)
{
    MacroRun run;
    run.outcomes.push_back({"Build", true, {}, {"MACRO : Build\n"}});
    if (GetParam().reason) {
        run.end =
            MacroEnd{*GetParam().reason, "Bogus", "", {"MACRO : Bogus\n", "MACRO : Close \n"}};
    }
    const ParsedSuite suite = Parse(JUnitReportText("m", run));
    EXPECT_EQ(suite.failures, GetParam().failures);
    // The Build outcome is one case, and an end that counts as a failure adds exactly one more: 2
    // tests for UnknownCommand, 1 for Completed.
    EXPECT_EQ(suite.tests, 1 + GetParam().failures);
    EXPECT_EQ(static_cast<int>(suite.cases.size()), suite.tests);
}

// NotFound is an end without a failure, like Completed. A run with no recorded end counts as
// failed, so a report written too early cannot look like a pass.
INSTANTIATE_TEST_SUITE_P(
    Table, JUnitEndTest,
    testing::Values(EndRow{"Completed", MacroEndReason::Completed, 0},
                    EndRow{"UnknownCommand", MacroEndReason::UnknownCommand, 1},
                    EndRow{"NotFound", MacroEndReason::NotFound, 0},
                    EndRow{"ReloadFailed", MacroEndReason::ReloadFailed, 1},
                    EndRow{"StoppedByUser", MacroEndReason::StoppedByUser, 1},
                    EndRow{"StillRunning", std::nullopt, 1}),
    [](const testing::TestParamInfo<EndRow>& info) { return std::string(info.param.name); });

TEST(JUnitReportTest, CharactersXmlCannotHoldAreReplaced)
{
    MacroRun run;
    // XML 1.0 allows neither the control character 0x01 nor half of a surrogate pair, so each
    // becomes one replacement character. "]]>" and the tab are legal but must survive: a bare tab
    // in an attribute would be read back as a blank.
    const QString command = QString("AddWatch,a\x01") + QChar(0xD800) + "]]>\t";
    run.outcomes.push_back({command, true, {}, {"MACRO : " + command + "\n"}});
    run.end = MacroEnd{};
    const ParsedSuite suite = Parse(JUnitReportText("m", run));
    ASSERT_EQ(suite.cases.size(), 1u);
    const QString shown = QString("AddWatch,a") + QChar(QChar::ReplacementCharacter) +
                          QChar(QChar::ReplacementCharacter) + "]]>\t";
    EXPECT_EQ(suite.cases[0].name, shown);
    EXPECT_EQ(suite.cases[0].output, "MACRO : " + shown + "\n");
}

TEST(JUnitReportTest, WrittenFileHoldsTheReport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("macro-report.xml");
    QString error;
    ASSERT_TRUE(WriteJUnitReport(path, "m", SampleRun(), &error)) << error.toStdString();
    EXPECT_EQ(QString::fromUtf8(KorvanTest::ReadFile(path)), JUnitReportText("m", SampleRun()));
    EXPECT_FALSE(WriteJUnitReport(dir.filePath("no/such/dir/r.xml"), "m", SampleRun(), &error));

    // A full disk keeps the report before; a device the user named gets the text itself.
    Host::SetAtomicWriteFaultForTesting([](const QString&) { return qint64(10); });
    EXPECT_FALSE(WriteJUnitReport(path, "other", SampleRun(), &error));
    // The fault is set through a free function and would outlive this test, so it is cleared
    // before anything else is written.
    Host::SetAtomicWriteFaultForTesting({});
    EXPECT_EQ(error, "No space left on device");
    // The failed write used the suite name "other", so finding "m" here proves the old file was
    // left whole.
    EXPECT_EQ(QString::fromUtf8(KorvanTest::ReadFile(path)), JUnitReportText("m", SampleRun()));
    EXPECT_FALSE(WriteJUnitReport("/dev/full", "m", SampleRun(), &error));
    EXPECT_EQ(error, "No space left on device");
    EXPECT_TRUE(WriteJUnitReport("/dev/null", "m", SampleRun(), &error));
}

}  // namespace

namespace {

// A time-out names itself and the check it cut short; faults the macro went on after are failed
// cases named by their file and command.
TEST(JUnitReportTest, TimeOutAndFaultsAreFailedCasesNamingTheirCommand)
{
    MacroRun run;
    run.outcomes.push_back({"Build", true, {}, {"MACRO : Build\n"}});
    run.faults.push_back({"/m/run.mac", "OpenMacro,/m/gone.mac", "cannot read the macro file"});
    run.end = MacroEnd{MacroEndReason::TimedOut, "WriteFlash", "", {"MACRO : WriteFlash\n"}, true};
    const ParsedSuite suite = Parse(JUnitReportText("m", run));
    // The cases come in the order outcomes, faults, end: Build passes, then the fault and the
    // time-out fail, which makes 2 failures in 3 cases.
    EXPECT_EQ(suite.failures, 2);
    ASSERT_EQ(suite.cases.size(), 3u);
    EXPECT_EQ(suite.cases[1].name, "/m/run.mac: OpenMacro,/m/gone.mac");
    EXPECT_EQ(suite.cases[1].failure, "cannot read the macro file");
    EXPECT_EQ(suite.cases[2].name, "WriteFlash");
    EXPECT_EQ(suite.cases[2].failure, "time-out while waiting for WriteFlash");
}

}  // namespace
