// One file searched line by line as Find in Files reads it: line numbers, carriage returns, the
// longest line, binary files and the last line.
#include "ide/FindFileSearch.h"
#include "ide/FindLineMatcher.h"

#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Hits = std::vector<std::pair<int, std::string>>;

class FindFileSearchTest : public testing::Test {
protected:
    // Writes the bytes and searches them; `blockSize` 0 keeps the default.
    Hits Search(const std::string& bytes, const QString& text, bool matchCase = true,
                bool wholeWord = true, std::size_t blockSize = 0)
    {
        const QString path = m_tmp.filePath("f.c");
        EXPECT_TRUE(KorvanTest::WriteFile(path, QByteArray::fromStdString(bytes)));
        const CFindLineMatcher matcher(text, matchCase, wholeWord);
        CFindFileSearch search(matcher, blockSize ? blockSize : CFindFileSearch::kDefaultBlockSize);
        Hits hits;
        m_outcome = search.Search(path, m_cancel, [&](int line, std::string_view t) {
            hits.emplace_back(line, std::string(t));
        });
        return hits;
    }

    QTemporaryDir m_tmp;
    std::atomic<bool> m_cancel{false};
    CFindFileSearch::Outcome m_outcome = CFindFileSearch::Outcome::NotOpened;
};

constexpr std::size_t kMax = CFindFileSearch::kMaxLineLength;

TEST_F(FindFileSearchTest, NumbersLinesAndReportsEachLineOnce)
{
    const Hits hits = Search("int a;\n\ncount = count + 1;\nx\ncount", "count");
    EXPECT_EQ(hits, (Hits{{3, "count = count + 1;"}, {5, "count"}}));
    EXPECT_EQ(m_outcome, CFindFileSearch::Outcome::Searched);
}

TEST_F(FindFileSearchTest, DropsCarriageReturnsFromTextAndComparison)
{
    // CRLF line ends, and a carriage return inside a line that is taken out before comparing.
    const std::string file = "a\r\nb count\r\nco\runt = 1;\r\nlast count\r";
    EXPECT_EQ(Search(file, "count"), (Hits{{2, "b count"}, {3, "count = 1;"}, {4, "last count"}}));
    EXPECT_EQ(Search(file, "COUNT", false),
              (Hits{{2, "b count"}, {3, "count = 1;"}, {4, "last count"}}));
}

TEST_F(FindFileSearchTest, FindsHitsIgnoringCaseAndKeepsTheLineAsWritten)
{
    EXPECT_EQ(Search("void foo();\nint Main(void)\nMAINLY\n", "main", false, true),
              (Hits{{2, "int Main(void)"}}));
}

TEST_F(FindFileSearchTest, LongLineGoesOnAsTheNextLine)
{
    // Line 1: 65535 characters, line 2: the rest with a hit; the word cut at the limit ("co" +
    // "unt") is in neither piece; then line 3.
    std::string first(kMax - 3, 'x');
    first += " co";
    const std::string file = first + "unt and count\ncount\n";
    EXPECT_EQ(Search(file, "count"), (Hits{{2, "unt and count"}, {3, "count"}}));
    // A long line without a hit counts as its pieces too.
    EXPECT_EQ(Search(std::string(2 * kMax + 1, 'x') + "\ncount\n", "count"), (Hits{{4, "count"}}));
}

TEST_F(FindFileSearchTest, LineOfExactlyTheLongestLengthIsOneLine)
{
    std::string file(kMax, 'y');
    file += "\ncount\n";
    EXPECT_EQ(Search(file, "count"), (Hits{{2, "count"}}));
    // Carriage returns do not count towards the length: at a line's end, and inside it.
    EXPECT_EQ(Search(std::string(kMax, 'y') + "\r\ncount\r\n", "count"), (Hits{{2, "count"}}));
    const std::string inner = std::string(kMax - 6, 'y') + std::string(10, '\r') + "zzzzzz\r\n";
    EXPECT_EQ(Search(inner + "count\n", "count"), (Hits{{2, "count"}}));
}

TEST_F(FindFileSearchTest, LineLongerThanTheReadBlockIsCutIntoPieces)
{
    // 5 pieces of a 300000-character line, read through the smallest block; a hit in the fourth
    // piece, and the next line numbered after the five pieces.
    const std::size_t block = 2 * (kMax + 1);
    std::string line(300000, 'z');
    line.replace(3 * kMax + 10, 7, " count ");
    const std::string file = line + "\ncount";
    const Hits hits = Search(file, "count", true, true, block);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].first, 4);
    EXPECT_EQ(hits[0].second.size(), kMax);
    EXPECT_EQ(hits[1], (std::pair<int, std::string>{6, "count"}));
    // The same line of nothing but carriage returns and a word: one line, once the returns are
    // dropped.
    const std::string returns = std::string(400000, '\r') + "count\nnext count\n";
    EXPECT_EQ(Search(returns, "count", true, true, block), (Hits{{1, "count"}, {2, "next count"}}));
}

TEST_F(FindFileSearchTest, HitsAcrossBlockBoundariesAreFound)
{
    // Many short lines through the smallest block: every line with the word is reported once and
    // numbered right, wherever the block ends.
    const std::size_t block = 2 * (kMax + 1);
    std::string file;
    Hits expected;
    for (int i = 1; i <= 60000; ++i) {
        const std::string line = i % 7 == 0 ? "  total = count + " + std::to_string(i) : "x";
        if (i % 7 == 0) {
            expected.emplace_back(i, line);
        }
        file += line + (i % 2 ? "\r\n" : "\n");
    }
    EXPECT_EQ(Search(file, "count", true, true, block), expected);
    EXPECT_EQ(Search(file, "COUNT", false, true, block), expected);
}

TEST_F(FindFileSearchTest, BinaryFileIsNotSearched)
{
    const char bytes[] = "count\n\x7f"
                         "ELF\0\0count\n";
    const std::string file(bytes, sizeof bytes - 1);
    EXPECT_TRUE(Search(file, "count").empty());
    EXPECT_EQ(m_outcome, CFindFileSearch::Outcome::Binary);
}

TEST_F(FindFileSearchTest, MissingFileIsNotOpened)
{
    const CFindLineMatcher matcher("count", true, true);
    CFindFileSearch search(matcher);
    EXPECT_EQ(search.Search(m_tmp.filePath("none.c"), m_cancel, [](int, std::string_view) {}),
              CFindFileSearch::Outcome::NotOpened);
}

TEST_F(FindFileSearchTest, CancelStopsBeforeTheNextHit)
{
    std::string file;
    for (int i = 0; i < 100; ++i) {
        file += "count\n";
    }
    const QString path = m_tmp.filePath("many.c");
    ASSERT_TRUE(KorvanTest::WriteFile(path, QByteArray::fromStdString(file)));
    const CFindLineMatcher matcher("count", true, true);
    CFindFileSearch search(matcher);
    int reported = 0;
    const auto outcome = search.Search(path, m_cancel, [&](int, std::string_view) {
        ++reported;
        m_cancel = reported == 3;
    });
    EXPECT_EQ(outcome, CFindFileSearch::Outcome::Cancelled);
    EXPECT_EQ(reported, 3);
}

}  // namespace
