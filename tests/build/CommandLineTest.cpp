/*
 * Checks how a command line is cut into words and how words are put back into one. Split is
 * compared with fixed word lists, and Quote and Join are tested by sending words through Split
 * again. Shell operators must come out as ordinary text.
 */
#include "build/CommandLine.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    // The row's name in test output, not a dump of its bytes.
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    const char* line;
    QStringList words;
};

class CommandLineSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, GivesTheWords)
{
    EXPECT_EQ(CommandLine::Split(QString::fromUtf8(GetParam().line)), GetParam().words);
}

// A backslash counts only in front of a quote: two of them there give one, and one makes the quote
// literal, while those in a plain path stay. Two quotes inside a quoted part give one quote.
INSTANTIATE_TEST_SUITE_P(
    Rules, CommandLineSplit,
    testing::Values(
        SplitCase{"Blanks", "  cc  -c\tmain.c ", {"cc", "-c", "main.c"}},
        SplitCase{"QuotesGroupAndAreRemoved", "cc \"my file.c\" x", {"cc", "my file.c", "x"}},
        SplitCase{"QuoteInsideAWord", "a\"b c\"d", {"ab cd"}},
        SplitCase{"EmptyQuotedWord", "a \"\" b", {"a", "", "b"}},
        SplitCase{"DoubledQuoteInsideQuotes", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
        SplitCase{"EscapedQuote", "a\\\"b", {"a\"b"}},
        SplitCase{"BackslashesBeforeAQuote", "\"c:\\dir\\\\\" x", {"c:\\dir\\", "x"}},
        SplitCase{
            "PlainBackslashesStay", "c:\\korvan\\bin\\rozod.exe", {"c:\\korvan\\bin\\rozod.exe"}},
        SplitCase{
            "OperatorsAreData", "a;b & c|d $(e) `f` >g", {"a;b", "&", "c|d", "$(e)", "`f`", ">g"}},
        SplitCase{"UnclosedQuoteRunsToTheEnd", "a \"b c", {"a", "b c"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineQuote, EveryWordSplitsBackToItself)
{
    // These words hold what could break the round trip: blanks, quotes, trailing backslashes, an
    // empty word and characters with a meaning to a shell.
    const QStringList words{"plain",   "with blank", "q\"uote", "trail\\", "both\\\"x",
                            "",        "a;b&c|d",    "$(x)",    "`y`",     "tab\there",
                            "dir\\\\", "%PATH%",     "x=y,z",   "(p)",     "^caret"};
    for (const QString& w : words) {
        EXPECT_EQ(CommandLine::Split(CommandLine::Quote(w)), QStringList{w}) << w.toStdString();
    }
    // Joining must keep the empty word too, or the list would come back one shorter.
    EXPECT_EQ(CommandLine::Split(CommandLine::Join(words)), words);
}

TEST(CommandLineQuote, LeavesPlainWordsAsTheyAre)
{
    EXPECT_EQ(CommandLine::Quote("main.c"), "main.c");
    EXPECT_EQ(CommandLine::Quote("/opt/korvan/bin/new/rozod"), "/opt/korvan/bin/new/rozod");
    // Quotes are added only where needed; the blank would otherwise split the name into two words.
    EXPECT_EQ(CommandLine::Quote("my file.c"), "\"my file.c\"");
}

}  // namespace
