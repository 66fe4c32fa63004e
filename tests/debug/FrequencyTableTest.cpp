// frequen.txt: its creation, its reading and the lookup of a clock's PLL word.
#include "debug/FrequencyTable.h"

#include "TestEnvironment.h"
#include "debug/PllSearch.h"
#include "settings/SettingsKeys.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Checks the clock table in frequen.txt: clocks, the separator token "last", then PLL words,
// paired by their order. The fixture loads from a temporary directory of its own, so the file is
// missing until a test writes it or a load creates it from the text below. Loading covers
// creation, refusal and error messages, while parsing literal text covers the lookup, which goes
// from a clock's text to a position and from there to a word. Positions count from 1, and 0 means
// that the clock was not found.
const QByteArray kDefaultFile = "1.8432\n2.048\n2.4576\n3.072\n3.2768\n3.579545\n3.582056\n"
                                "3.6864\n4.096\n4.194304\n4.433619\n4.9152\n6.144\n7.3728\n"
                                "9.8304\n11.0592\n12.288\n13.28125\n14.31818\n14.7456\n16.384\n"
                                "16.9344\n18.432\n19.6608\n22.1184\n24.576\n"
                                "last\n"
                                "0406350487\n04063503C2\n04063503C7\n04093243C7\n0406364387\n"
                                "04073683D7\n04083A83D7\n0406350287\n0406350247\n0404D5C287\n"
                                "0409AE0287\n0406364285\n02093245C7\n0206350487\n02063503C7\n"
                                "0100E1C5C7\n01093245C7\n0100DE85DF\n01073685D7\n0106350487\n"
                                "01063503C2\n010B0E84AF\n0109324487\n01063503C7\n0100E1C3C7\n"
                                "01093243C7\n";

class FrequencyTableTest : public testing::Test {
protected:
    // The trailing slash is needed because the loader appends the file name directly to the
    // directory it is given.
    QString Dir() const { return m_tmp.path() + "/"; }
    QString FilePath() const { return Dir() + "frequen.txt"; }
    std::optional<CFrequencyTable> Load()
    {
        // Cleared first, so that a message left by an earlier load in the same test cannot be
        // taken for this one's. An empty result means failure, with the reason in m_error.
        m_error.clear();
        return CFrequencyTable::Load(Dir(), &m_error);
    }

    QTemporaryDir m_tmp;
    QString m_error;
};

TEST_F(FrequencyTableTest, AMissingFileIsCreatedWithTheDefaultTable)
{
    const auto table = Load();
    ASSERT_TRUE(table.has_value()) << m_error.toStdString();
    EXPECT_EQ(KorvanTest::ReadFile(FilePath()), kDefaultFile);
    // 26 clock lines take 195 bytes, "last" with its line end 5, and 26 words of ten characters
    // with their line ends 286. That stays below the loader's limit of 599.
    EXPECT_EQ(kDefaultFile.size(), 486);
    ASSERT_EQ(table->Frequencies().size(), 26);
    ASSERT_EQ(table->Words().size(), 26);
    EXPECT_EQ(table->Frequencies().first(), "1.8432");
    EXPECT_EQ(table->Words().last(), "01093243C7");
    // The position counts from 1: 11.0592 is the 16th clock, so its word is the 16th after "last".
    EXPECT_EQ(table->PositionOf("11.0592"), 16);
    EXPECT_EQ(table->WordAt(16), "0100E1C5C7");
}

// A typing error in the default table would give a clock far from its line.
TEST_F(FrequencyTableTest, EveryDefaultWordGivesItsClockWithinAFractionOfAPermille)
{
    const CFrequencyTable table = CFrequencyTable::Parse(CFrequencyTable::DefaultText());
    // Fatal on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(table.Frequencies().size(), table.Words().size());
    for (qsizetype i = 0; i < table.Words().size(); ++i) {
        const double clock = table.Frequencies()[i].toDouble();
        const auto p = DecodePllWord(table.Words()[i]);
        ASSERT_TRUE(p.has_value()) << table.Words()[i].toStdString();
        // The tolerance is relative to the clock: for 11.0592 MHz it is about 0.0033 MHz either
        // way.
        EXPECT_NEAR(PllClockMHz(*p), clock, clock * 3e-4) << table.Words()[i].toStdString();
    }
}

TEST_F(FrequencyTableTest, AnExistingFileIsReadAsItIsAndNeverWritten)
{
    // The user's own table: extra clocks, Windows line ends, blanks between tokens.
    const QByteArray text = "1.8432\r\n33.333 12.5\r\n\r\nlast\r\n0406350487 0100000401\r\n"
                            "0100E1C5C7\r\n";
    ASSERT_TRUE(KorvanTest::WriteFile(FilePath(), text));
    // Without write permission an attempt to rewrite the file fails for an ordinary user. Root is
    // not held back by the mode, so the content and the modification time are compared as well.
    ASSERT_EQ(::chmod(QFile::encodeName(FilePath()).constData(), 0444), 0);
    const QDateTime modified = QFileInfo(FilePath()).lastModified();

    const auto table = Load();
    ASSERT_TRUE(table.has_value()) << m_error.toStdString();
    // Line ends and blanks separate tokens alike: "33.333 12.5" on one line gives two clocks, and
    // neither the carriage returns nor the empty line leave anything behind.
    EXPECT_EQ(table->Frequencies(), (QStringList{"1.8432", "33.333", "12.5"}));
    EXPECT_EQ(table->Words(), (QStringList{"0406350487", "0100000401", "0100E1C5C7"}));
    EXPECT_EQ(KorvanTest::ReadFile(FilePath()), text);
    EXPECT_EQ(QFileInfo(FilePath()).lastModified(), modified);
}

TEST_F(FrequencyTableTest, LooksUpTheWordOfTheLastEqualClock)
{
    const struct {
        const char* name;
        // A QByteArray with an explicit length can carry a NUL inside the text; a plain C string
        // would already end there, before the parser saw the rest.
        QByteArray text;
        const char* clock;
        int position;
        const char* word;  // nullptr: no word at that position
    } rows[] = {
        {"the last of equal clocks wins", "12 12.0 12\nlast\nA B C\n", "12", 3, "C"},
        {"compared as text, not as number", "12 12.0 12\nlast\nA B C\n", "12.00", 0, nullptr},
        {"fewer words than clocks", "1 2 3\nlast\nA B\n", "3", 3, nullptr},
        {"no words at all", "1 2 3\n", "2", 2, nullptr},
        {"words are not clocks", "1\nlast\n7\n", "7", 0, nullptr},
        {"only the first last separates", "1 2\nlast\nlast B\n", "2", 2, "B"},
        {"a tab belongs to its token", "1\t2 3\nlast\nA B\n", "3", 2, "B"},
        {"the text ends at a NUL", QByteArray("1 2\nlast\nA\0B\n", 14), "2", 2, nullptr},
        {"empty file", "", "1", 0, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CFrequencyTable table = CFrequencyTable::Parse(row.text);
        // In "1 2\nlast\nlast B" the first "last" ends the clocks and the second is word 1, so
        // clock "2" at position 2 gets "B". In "1\t2 3" the tab does not split, so "3" is the
        // second clock and not the third.
        const int position = table.PositionOf(row.clock);
        EXPECT_EQ(position, row.position);
        // Position 0 and a position beyond the last word both give no word, so the result of a
        // failed lookup can be passed on unchecked.
        const auto word = table.WordAt(position);
        EXPECT_EQ(word.has_value(), row.word != nullptr);
        // The expectation above does not stop the test, so the word is tested again before it is
        // dereferenced.
        if (row.word != nullptr && word) {
            EXPECT_EQ(*word, row.word);
        }
    }
}

TEST_F(FrequencyTableTest, AFileLongerThanTheBufferIsRefused)
{
    const struct {
        const char* name;
        qsizetype length;
        bool accepted;
    } rows[] = {{"599 characters", 599, true}, {"600 characters", 600, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray text = "12.5\nlast\n0100E1C5C7\n";
        // The content takes 21 characters, so 578 or 579 blanks bring it to the wanted length.
        // Trailing blanks form no token, which leaves the accepted table with one clock and one
        // word.
        text += QByteArray(row.length - text.size(), ' ');
        ASSERT_TRUE(KorvanTest::WriteFile(FilePath(), text));
        const auto table = Load();
        EXPECT_EQ(table.has_value(), row.accepted);
        if (row.accepted) {
            EXPECT_EQ(table->WordAt(table->PositionOf("12.5")), "0100E1C5C7");
        } else {
            EXPECT_EQ(m_error, FilePath() + " holds 600 characters; at most 599 are allowed");
        }
        // Neither outcome touches the file: a refused table is not replaced by the default one.
        EXPECT_EQ(KorvanTest::ReadFile(FilePath()), text);
    }
}

TEST_F(FrequencyTableTest, AFileThatCannotBeCreatedOrReadIsAFailureWithItsReason)
{
    // A directory that does not exist: nothing can be created in it.
    m_error.clear();
    const QString missing = Dir() + "missing/";
    EXPECT_FALSE(CFrequencyTable::Load(missing, &m_error).has_value());
    EXPECT_TRUE(m_error.startsWith("Cannot create " + missing + "frequen.txt: "))
        << m_error.toStdString();
    // The message must go on after the prefix, with the reason why the file could not be created.
    EXPECT_GT(m_error.size(), QString("Cannot create " + missing + "frequen.txt: ").size());
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A directory in the file's place is neither read nor replaced.
    ASSERT_TRUE(QDir(Dir()).mkdir("frequen.txt"));
    EXPECT_FALSE(Load().has_value());
    EXPECT_EQ(m_error, "Cannot read " + FilePath() + ": not a regular file");
    EXPECT_TRUE(QFileInfo(FilePath()).isDir());
}

}  // namespace

namespace {

// The clock a fresh system directory starts with is a clock of the default table, with its word.
TEST(FrequencyTableDefaultClockTest, TheSettingsDefaultClockHasTheTablesWord)
{
    const CFrequencyTable table = CFrequencyTable::Parse(CFrequencyTable::DefaultText());
    const int position = table.PositionOf(QString::fromLatin1(kDefaultClock));
    // 0 would mean that the default clock is not listed under exactly this text.
    ASSERT_GT(position, 0);
    EXPECT_EQ(table.WordAt(position), QString::fromLatin1(kDefaultClockWord));
}

}  // namespace
