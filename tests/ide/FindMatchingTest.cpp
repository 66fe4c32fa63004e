// Which lines and file names Find in Files accepts: the case and whole-word options, the word
// delimiters, and the file patterns.
#include "ide/FindFilePattern.h"
#include "ide/FindLineMatcher.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the two decisions behind a search, whether a line holds the text and whether a file name
// fits a pattern, without touching any file. Both use tables of named cases fed to a parameterised
// test, where each row carries its inputs and the expected answer. Two plain tests complete them:
// one tries the delimiter rule on every byte value except zero, the other splits a pattern list.
struct LineCase {
    const char* name;
    QString text;
    std::string line;
    bool matchCase;
    bool wholeWord;
    bool expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class FindLineRule : public testing::TestWithParam<LineCase> {};

TEST_P(FindLineRule, DecidesTheLine)
{
    const LineCase& c = GetParam();
    const CFindLineMatcher matcher(c.text, c.matchCase, c.wholeWord);
    EXPECT_EQ(matcher.MatchesLine(c.line), c.expected);
}

// The last argument turns each case name into part of the test name, so names must be unique and
// hold only letters, digits or underscores. A rejected occurrence does not end the line: in
// "counter += count" the first is refused and the second accepted. The non-ASCII rows give the
// same letter as two UTF-8 bytes (C3 A4) and as a single Latin-1 byte (C4), and both must match
// when case is ignored.
INSTANTIATE_TEST_SUITE_P(
    Options, FindLineRule,
    testing::Values(
        LineCase{"WholeWordAlone", "count", "x = count;", true, true, true},
        LineCase{"WholeWordNotInsideLongerWord", "count", "x = counter;", true, true, false},
        LineCase{"WholeWordSecondOccurrenceCounts", "count", "counter += count", true, true, true},
        LineCase{"WholeWordAtLineStartAndEnd", "count", "count", true, true, true},
        LineCase{"UnderscoreJoinsWords", "count", "my_count = 1;", true, true, false},
        LineCase{"LessThanIsNoDelimiter", "count", "i<count", true, true, false},
        LineCase{"GreaterThanIsADelimiter", "count", "i>count", true, true, true},
        LineCase{"PartOfWordWithoutWholeWord", "count", "x = counter;", true, false, true},
        LineCase{"MatchCaseRefusesOtherCase", "Main", "int main(void)", true, false, false},
        LineCase{"IgnoringCaseFindsOtherCase", "Main", "int main(void)", false, true, true},
        LineCase{"IgnoringCaseUpperLine", "main", "MAIN()", false, true, true},
        LineCase{"TextHoldingADelimiterIsNeverAWord", "a b", "x a b y", true, true, false},
        LineCase{"TextHoldingADelimiterWithoutWholeWord", "a b", "x a b y", true, false, true},
        LineCase{"EmptyTextFindsNothing", "", "anything", true, false, false},
        LineCase{"NonAsciiIgnoringCase", QStringLiteral("Ärger"), "der \xC3\xA4rger.", false, true,
                 true},
        LineCase{"NonAsciiInLatin1Line", QStringLiteral("ärger"), "\xC4rger!", false, true, true},
        LineCase{"NonAsciiMatchCase", QStringLiteral("Ärger"), "der \xC3\xA4rger.", true, false,
                 false},
        LineCase{"NonAsciiLetterJoinsWords", "rger", "\xC3\xA4rger", true, true, false}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(FindWordDelimiters, EachDelimiterEndsAWordAndNothingElseDoes)
{
    // Printable characters missing from this list, such as '<', '_', '|' and '~', count as part of
    // a word.
    const std::string delimiters = " ,\t\n\r()\".-'!#$%^&*+=?/>;\\[]{}:@";
    const CFindLineMatcher matcher(QStringLiteral("word"), true, true);
    // Starts at 1, so the zero byte is not covered. Values from 128 up are not in the list and
    // must therefore join words.
    for (int c = 1; c < 256; ++c) {
        const bool isDelimiter = delimiters.find(char(c)) != std::string::npos;
        // The same byte stands on both sides of the word: '>' gives "x>word>y", which matches,
        // while '<' gives "x<word<y", which does not.
        const std::string line = std::string("x") + char(c) + "word" + char(c) + "y";
        EXPECT_EQ(CFindLineMatcher::IsDelimiter(static_cast<unsigned char>(c)), isDelimiter)
            << "byte " << c;
        // The matcher must agree with IsDelimiter for the same byte, so a change to one without
        // the other fails here.
        EXPECT_EQ(matcher.MatchesLine(line), isDelimiter) << "byte " << c;
    }
}

// The pattern must cover the whole name, and letter case is ignored.
struct PatternCase {
    const char* name;
    QString pattern;
    QString fileName;
    bool expected;
};

void PrintTo(const PatternCase& c, std::ostream* os)
{
    *os << c.name;
}

class FindPatternRule : public testing::TestWithParam<PatternCase> {};

TEST_P(FindPatternRule, DecidesTheName)
{
    const PatternCase& c = GetParam();
    EXPECT_EQ(MatchesFilePattern(c.pattern, c.fileName), c.expected);
}

// Two rows go beyond plain wildcards: "*.*" accepts Makefile and "readme.*" accepts README, so a
// final ".*" also fits a name with no dot at all. A '?' is stricter and needs a character to stand
// for, hence "main?.c" refuses main.c.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FindPatternRule,
    testing::Values(PatternCase{"StarDotStarTakesEveryName", "*.*", "Makefile", true},
                    PatternCase{"StarDotStarTakesDottedName", "*.*", "main.c", true},
                    PatternCase{"ExtensionMatches", "*.c", "main.c", true},
                    PatternCase{"ExtensionIgnoresCase", "*.c", "MAIN.C", true},
                    PatternCase{"ExtensionIsWhole", "*.c", "main.cpp", false},
                    PatternCase{"ExtensionNotAnywhere", "*.c", "x.c.bak", false},
                    PatternCase{"QuestionMarkIsOneCharacter", "m?in.c", "main.c", true},
                    PatternCase{"QuestionMarkNeedsACharacter", "main?.c", "main.c", false},
                    PatternCase{"NameDotStarTakesNameWithoutExtension", "readme.*", "README", true},
                    PatternCase{"StarInTheMiddle", "a*z.h", "abcz.h", true},
                    PatternCase{"ExactName", "util.asm", "util.asm", true},
                    PatternCase{"ExactNameOtherFile", "util.asm", "util.a51", false}),
    [](const testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.name); });

TEST(FindPatternList, SplitsAtSemicolonsAndKeepsRepeats)
{
    // Spaces around each piece are trimmed and the empty piece between the two semicolons is
    // dropped, while the second "*.c" stays, leaving three patterns in their written order.
    EXPECT_EQ(SplitFilePatterns(" *.c ; *.h;;*.c "), (QStringList{"*.c", "*.h", "*.c"}));
    // Pieces holding only spaces count as empty, so this gives no patterns rather than blank ones.
    EXPECT_TRUE(SplitFilePatterns(" ; ").isEmpty());
}

}  // namespace
