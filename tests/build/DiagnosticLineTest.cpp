/*
 * Feeds single lines of build output to ParseDiagnosticLine and checks which file and line number
 * come back, or that nothing does. A table of cases drives one parameterized test, each row
 * pairing an input line and a tool style with the expected result. A separate test takes the next
 * step, turning a reported file name into the path of a file on disk with DiagnosticFilePath.
 */
#include "build/DiagnosticLine.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct LineCase {
    // The row's name in test output, not a dump of its bytes.
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    // Selects the accepted forms: the rows read "main.c:12: error" as a diagnostic under 2 but
    // expect nothing for it under 3, where the "***" forms count.
    int style;
    const char* line;
    const char* file;  // nullptr: not a diagnostic
    // The expected line after parsing, not always the digits in the text: "main.c:0: error" must
    // give 1. Not checked when file is null.
    int number;
};

class DiagnosticLines : public testing::TestWithParam<LineCase> {};

TEST_P(DiagnosticLines, GiveFileAndLine)
{
    const LineCase& c = GetParam();
    const auto found = ParseDiagnosticLine(QString::fromUtf8(c.line), c.style);
    if (c.file == nullptr) {
        // The streamed message is evaluated only when the check fails, so an empty result is not
        // dereferenced here.
        EXPECT_FALSE(found.has_value()) << found->file.toStdString();
        return;
    }
    // Must be an ASSERT: it leaves the test before the lines below dereference an empty result.
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->file, QString::fromUtf8(c.file));
    EXPECT_EQ(found->line, c.number);
}

// The lambda at the end makes each row's name part of the test's name, so names must be unique and
// hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Forms, DiagnosticLines,
    testing::Values(
        LineCase{"ColonForm", 2, "main.c:12: error: syntax error", "main.c", 12},
        LineCase{"ColonFormFromThePreprocessor", 2, "bad.c:1:21: fatal error: x.h: No such file",
                 "bad.c", 1},
        LineCase{"ColonFormWithBlanksInTheName", 2, "my file.c:3: syntax error", "my file.c", 3},
        LineCase{"DriveLetterWithSlashes", 1, "C:/work/main.c:7: warning", "C:/work/main.c", 7},
        LineCase{"DriveLetterWithBackslashes", 1, "C:\\work\\main.c:8: warning", "C:/work/main.c",
                 8},
        // A deep path makes the line longer than 100 characters; the file and line still count.
        LineCase{"LongerThanAHundredCharacters", 2,
                 "sub/a/rather/deep/directory/of/sources/with/long/names/in/it/somewhere/down/"
                 "here/main.c:42: error: syntax error",
                 "sub/a/rather/deep/directory/of/sources/with/long/names/in/it/somewhere/down/"
                 "here/main.c",
                 42},
        LineCase{"ColonFormWithoutSecondColon", 2, "main.c: no line", nullptr, 0},
        LineCase{"LineZeroReadsAsOne", 2, "main.c:0: error", "main.c", 1},
        LineCase{"LineNotANumberReadsAsOne", 2, "main.c:x: error", "main.c", 1},
        LineCase{"EchoedCommandIsNotADiagnostic", 2,
                 "/w/demo>/k/bin/new/rozod --debug -c -G DO80Z520 main.c", nullptr, 0},
        LineCase{"Asxxxx", 2, "?ASxxxx-Error-<o> in line 7 of util.asm", "util.asm", 7},
        LineCase{"AsxxxxWithBlanksInTheName", 2, "?ASxxxx-Error-<q> in line 3 of u;til &x.asm",
                 "u;til &x.asm", 3},
        LineCase{"AsxxxxWithoutLine", 2, "?ASxxxx-Error-<o> of util.asm", nullptr, 0},
        LineCase{"KeilA51", 3, "*** ERROR #A45 IN 5 (test.a51, LINE 5): UNDEFINED SYMBOL",
                 "test.a51", 5},
        LineCase{"KeilC51", 3, "*** ERROR C141 IN LINE 3 OF MAIN.C: syntax error near '}'",
                 "MAIN.C", 3},
        LineCase{"KeilC51WithParenthesesInTheText", 3,
                 "*** ERROR C202 IN LINE 9 OF IO.C: 'x': undefined identifier (x)", "IO.C", 9},
        LineCase{"KeilC51WithoutAFileName", 3, "*** ERROR C141 IN LINE 3 OF : x", nullptr, 0},
        LineCase{"KeilIgnoresTheColonForm", 3, "main.c:12: error", nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiagnosticFile, IsFoundInTheProjectDirectoryWithoutRegardToCase)
{
    QTemporaryDir dir;
    // The trailing slash matters to the expectations, which append the file name directly.
    const QString project = dir.path() + "/";
    ASSERT_TRUE(KorvanTest::WriteFile(project + "Main.c", "x"));
    // The result carries the spelling on disk, "Main.c", not the one asked for.
    EXPECT_EQ(DiagnosticFilePath(project, "MAIN.C"), project + "Main.c");
    // A full path into the project comes back as it is, without the directory put in front a
    // second time.
    EXPECT_EQ(DiagnosticFilePath(project, project + "Main.c"), project + "Main.c");
    // A Windows path of a moved project: looked up by its name.
    EXPECT_EQ(DiagnosticFilePath(project, "C:/old/main.c"), project + "Main.c");
    // A name with no matching file gives an empty path rather than a guess below the project
    // directory.
    EXPECT_TRUE(DiagnosticFilePath(project, "gone.c").isEmpty());
}

}  // namespace
