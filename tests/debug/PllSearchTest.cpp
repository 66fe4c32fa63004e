// The PLL word search, the word's decoding and the reading of clock texts.
#include "debug/PllSearch.h"

#include "TestEnvironment.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

// A temporary file standing for standard output; Text() reads what was written so far.
class CapturedOutput {
public:
    CapturedOutput() : m_file(std::tmpfile(), &std::fclose) {}
    std::FILE* File() const { return m_file.get(); }
    // Buffered output must be flushed before the read starts again from the top. Reading on to the
    // end of the file leaves the position there, so the stream can take more output after a call.
    QByteArray Text() const
    {
        std::fflush(m_file.get());
        std::rewind(m_file.get());
        QByteArray text;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, m_file.get()) != nullptr) {
            text += buffer;
        }
        return text;
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file;
};

struct SearchRow {
    const char* name;
    double clock;
    const char* word;  // nullptr: the search fails
    // nullptr leaves the output unchecked, while "" demands that nothing was printed.
    const char* output;
};

TEST(PllSearchTest, FindsTheWordsOfKnownClocks)
{
    // For 11.0592 the target is twice the clock: (24 - 24/25) x 16/15 x 27 / 30 = 22.1184. The
    // failure messages show the target in single precision, which turns 3.2768 x 16 = 52.4288 into
    // 52.428799.
    const SearchRow rows[] = {
        // 22.1184 MHz matches only because that pass compares in single precision.
        {"fractional clock via the single-precision pass", 11.0592, "0100E1C5C7",
         "qp = 1(0x1)\nqpm1 = 24(0x18)\ndivsel = 24(0x7)\npostdivsel = 30(0x17)\n"
         "ndivsel = 16(0x0)\nmdivsel = 15(0x7)\n"},
        {"a word other than the table's", 12.288, "0106350482",
         "qp = 12(0xc)\nqpm1 = 13(0xd)\ndivsel = 21(0x4)\npostdivsel = 20(0x12)\n"
         "ndivsel = 16(0x0)\nmdivsel = 18(0x2)\n"},
        {"the table's word", 16.9344, "010B0E84AF", nullptr},
        {"first pass, double precision", 1, "04016686D2",
         "qp = 2(0x2)\nqpm1 = 25(0x19)\ndivsel = 27(0xa)\npostdivsel = 44(0x1b)\n"
         "ndivsel = 18(0x2)\nmdivsel = 18(0x2)\n"},
        {"whole clock of the top range", 12, "010A2A85D2", nullptr},
        {"upper limit is included", 30, "010A2A8312", nullptr},
        {"13.28125 as listed", 13.28125, "0100DE85DF", nullptr},
        {"below 1 MHz: no search", 0.5, nullptr, ""},
        {"above 30 MHz: no search", 31, nullptr, ""},
        {"no exact setting", 3.2768, nullptr, "-E- can'f find parameters for 52.428799MHz\n"},
        {"no exact setting near the top", 29.999, nullptr,
         "-E- can'f find parameters for 59.998001MHz\n"},
    };
    for (const SearchRow& row : rows) {
        SCOPED_TRACE(row.name);
        CapturedOutput out;
        // A failed search must leave the caller's word alone, which this text makes visible.
        QString word = "unchanged";
        const bool found = FindPllWord(row.clock, &word, out.File());
        EXPECT_EQ(found, row.word != nullptr);
        EXPECT_EQ(word, row.word != nullptr ? QString(row.word) : QString("unchanged"));
        if (row.output != nullptr) {
            EXPECT_EQ(out.Text(), QByteArray(row.output));
        }
    }
}

TEST(PllSearchTest, TheTopClockSearchesForSixtyMegahertz)
{
    QString word;
    ASSERT_TRUE(FindPllWord(30, &word, nullptr));
    const auto p = DecodePllWord(word);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->rangeCode, 1);
    // Range code 1 multiplies the clock by 2, and (27 - 10/30) x 18/18 x 27 / 12 gives 60.
    EXPECT_EQ(PllOutputMHz(*p), 60.0);
}

// The search's own comparison, written out from the formula: the word found must reproduce it.
bool MatchesAsTheSearchCompares(const PllParameters& p, float target)
{
    // The ratio is narrowed to float and widened again. Keeping it in double would change the last
    // digits of the product, and the exact comparison below could then fail.
    const double r = static_cast<float>(static_cast<double>(p.N) / p.M);
    const double f = (((p.D - static_cast<double>(p.qpm1) / (p.qp + p.qpm1)) * r) * 27) / p.P;
    // Dividers up to 18 with an even post divider from 18 to 32 are compared in float. The setting
    // for 22.1184 (16, 15, 30) falls inside this block.
    const bool singlePass = p.N <= 18 && p.M <= 18 && p.P >= 18 && p.P <= 32 && p.P % 2 == 0;
    // The target is already rounded to float, and widening keeps that error. A double result must
    // hit the rounded value exactly, while a float result only has to round to it.
    return singlePass ? static_cast<float>(f) == target : f == static_cast<double>(target);
}

TEST(PllSearchTest, EveryWordFoundGivesItsClock)
{
    // The last two lie just under 5 and 10 MHz, where the multiplier drops from 16 to 4 and from 4
    // to 2.
    std::vector<double> clocks{1.8432,  2.048,   2.4576,   3.072,    3.2768,   3.579545, 3.582056,
                               3.6864,  4.096,   4.194304, 4.433619, 4.9152,   6.144,    7.3728,
                               9.8304,  11.0592, 12.288,   13.28125, 14.31818, 14.7456,  16.384,
                               16.9344, 18.432,  19.6608,  22.1184,  24.576,   4.999,    9.999};
    // Steps of 1/8 are exact in binary, so the loop reaches 30 itself and adds 29 x 8 + 1 = 233
    // clocks, the number demanded at the end.
    for (double clock = 1; clock <= 30; clock += 0.125) {
        clocks.push_back(clock);
    }
    int found = 0;
    for (double clock : clocks) {
        SCOPED_TRACE(clock);
        QString word;
        if (!FindPllWord(clock, &word, nullptr)) {
            continue;
        }
        ++found;
        const auto p = DecodePllWord(word);
        ASSERT_TRUE(p.has_value()) << word.toStdString();
        // A divider of 16 has more than one index, so this also holds the search and the encoder
        // to the same choice.
        EXPECT_EQ(EncodePllWord(*p), word);
        const int multiplier = clock < 5 ? 16 : clock < 10 ? 4 : 2;
        EXPECT_EQ(PllMultiplier(p->rangeCode), multiplier);
        EXPECT_TRUE(MatchesAsTheSearchCompares(*p, static_cast<float>(clock * multiplier)));
        EXPECT_NEAR(PllClockMHz(*p), clock, clock * 1e-6);
    }
    // Every multiple of 1/8 MHz has an exact setting.
    EXPECT_GE(found, 233);
}

TEST(PllSearchTest, DecodesWordsIntoTheirParameters)
{
    // The first two digits are the range code, the other eight hold packed bit fields. 06350487
    // splits into qp 12, qpm1 13, D index 4 (21), post-divider index 18 (20), N index 0 (16) and M
    // index 7 (15). In 00C00800 bit 11 makes the post-divider index 32.
    const struct {
        const char* name;
        const char* word;
        bool valid;
        // In the order rangeCode, D, N, M, P, qp, qpm1; not read when the word must be refused.
        PllParameters p;
    } rows[] = {
        {"7.3728 MHz from the default table", "0206350487", true, {2, 21, 16, 15, 20, 12, 13}},
        {"lower-case digits", "0100e1c5c7", true, {1, 24, 16, 15, 30, 1, 24}},
        {"both dividers 18", "04016686D2", true, {4, 27, 18, 18, 44, 2, 25}},
        {"divider index 1 is 16 too", "0206350481", true, {2, 21, 16, 16, 20, 12, 13}},
        {"nine digits", "020635048", false, {}},
        {"eleven digits", "02063504870", false, {}},
        {"range code 03", "0306350487", false, {}},
        {"not hexadecimal", "02063504G7", false, {}},
        {"bit 28 set", "0216350487", false, {}},
        {"post-divider index 32", "0100C00800", false, {}},
        {"qp + qpm1 = 0", "0100000487", false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto p = DecodePllWord(QString(row.word));
        ASSERT_EQ(p.has_value(), row.valid);
        if (row.valid) {
            EXPECT_EQ(p->rangeCode, row.p.rangeCode);
            EXPECT_EQ(p->D, row.p.D);
            EXPECT_EQ(p->N, row.p.N);
            EXPECT_EQ(p->M, row.p.M);
            EXPECT_EQ(p->P, row.p.P);
            EXPECT_EQ(p->qp, row.p.qp);
            EXPECT_EQ(p->qpm1, row.p.qpm1);
        }
    }
}

TEST(PllSearchTest, TheDefaultWordFor7Point3728GivesFourTimesTheClock)
{
    const auto p = DecodePllWord(u"0206350487");
    ASSERT_TRUE(p.has_value());
    // (21 - 13/25) x 16/15 x 27 / 20
    EXPECT_EQ(PllOutputMHz(*p), 29.4912);
    EXPECT_EQ(PllClockMHz(*p), 7.3728);
}

TEST(PllSearchTest, EncodingRefusesValuesWithoutAField)
{
    // Each row takes the setting for 11.0592 MHz and puts one value out of reach. D is stored less
    // 17 in four bits, so 33 would need index 16; qp has five bits, so 31 is its limit.
    const struct {
        const char* name;
        PllParameters p;
    } rows[] = {
        {"divider 19", {1, 24, 19, 15, 30, 1, 24}},
        {"post divider 17", {1, 24, 16, 15, 17, 1, 24}},
        {"range code 3", {3, 24, 16, 15, 30, 1, 24}},
        {"qp 32", {1, 24, 16, 15, 30, 32, 0}},
        {"D 33", {1, 33, 16, 15, 30, 1, 24}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(EncodePllWord(row.p), QString()) << row.name;
    }
}

TEST(PllSearchTest, ReadsClockTextsAsPlainDecimalsOnly)
{
    const double inf = std::numeric_limits<double>::infinity();
    // White space and one sign may lead, then come digits with at most one point. Whatever follows
    // is ignored, and no digits at that place give 0, so "1,5" is 1 and "0x1A" is its leading 0.
    const struct {
        const char* text;
        double value;
    } rows[] = {
        {"11.05920", 11.0592},
        {"  12.5MHz", 12.5},
        {"+3", 3},
        {"-3", -3},
        {"--3", 0},
        {"+-3", 0},
        {"abc", 0},
        {"", 0},
        {".5", 0.5},
        {"5.", 5},
        {".", 0},
        {"1,5", 1},
        {"\t\n7", 7},
        // Not plain decimals: the number ends where they begin.
        {"1e1", 1},
        {"0x1A", 0},
        {"0x1p+-1", 0},  // once read as 0.5 MHz
        {"inf", 0},
        {"nan", 0},
        {"-", 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ClockTextToMHz(QString(row.text)), row.value) << row.text;
    }
    // Values outside the range of double are not refused: 1e400 becomes infinity, and the tiny
    // fraction below it becomes 0.
    EXPECT_EQ(ClockTextToMHz(QString(u'1') + QString(400, u'0')), inf);
    EXPECT_EQ(ClockTextToMHz(QStringLiteral("0.") + QString(400, u'0') + u'1'), 0.0);
}

}  // namespace
