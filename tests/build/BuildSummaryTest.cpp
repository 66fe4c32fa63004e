/*
 * Checks the figures and the text shown after a build. Compute reads a HEX image and a map file
 * into a SummaryFigures, and FiguresText turns that into the lines printed for a given compiler
 * style. Checksum and TrimLog are also tested alone, on plain values without files.
 */
#include "build/BuildSummary.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class BuildSummaryFigures : public testing::Test {
protected:
    QString Hex(const QByteArray& text)
    {
        const QString path = m_dir.filePath("demo.hex");
        EXPECT_TRUE(KorvanTest::WriteFile(path, text));
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(BuildSummaryFigures, TwoBytesAtZero)
{
    const SummaryFigures f = BuildSummary::Compute(2, Hex(":020000001234B8\r\n:00000001FF\r\n"),
                                                   m_dir.filePath("none.map"));
    // The size is the highest address used, here 1, and not the count of two bytes. The sum is
    // 0x12 + 0x34 = 0x46 and the checksum 0x100 - 0x46 = 0xBA. The map does not exist, so the data
    // sizes read 0.
    EXPECT_EQ(f.programSize, 1);
    EXPECT_EQ(f.sum, 0x46u);
    EXPECT_EQ(f.checksum, 0xBA);
    EXPECT_EQ(f.quintark, 0x0046);
    EXPECT_EQ(BuildSummary::FiguresText(2, f),
              QString(108, u'*') +
                  "\nTotal Program Size     = 1 bytes\n"
                  "Total Data Size        = data : 0 bytes, idata : 0 bytes, xdata : 0 bytes\n"
                  "\n< Sum of Data = 0x46, Checksum = 0xBA Quintark checksum = 0x0046 >\n");
}

TEST_F(BuildSummaryFigures, GapsBelowTheProgramCountAsErasedBytes)
{
    // Sixteen bytes 0x01..0x10 at 0x0100.
    const SummaryFigures f = BuildSummary::Compute(
        2, Hex(":100100000102030405060708090A0B0C0D0E0F1067\n:00000001FF\n"), QString());
    // The last byte lies at 256 + 15 = 271. The plain sum holds only the record bytes, while the
    // 16-bit one adds 256 erased bytes of 0xFF below them.
    EXPECT_EQ(f.programSize, 271);
    EXPECT_EQ(f.sum, 136u);
    EXPECT_EQ(f.quintark, (256 * 0xFF + 136) & 0xFFFF);
}

TEST_F(BuildSummaryFigures, AMissingImageCountsAsAFailedBuild)
{
    const SummaryFigures f =
        BuildSummary::Compute(2, m_dir.filePath("gone.hex"), m_dir.filePath("gone.map"));
    EXPECT_EQ(f.programSize, 0);
    EXPECT_EQ(f.sum, 0u);
    EXPECT_EQ(f.checksum, 0x100);
    EXPECT_EQ(f.quintark, 0x00FF);
    // No size lines when the size is 0.
    EXPECT_EQ(BuildSummary::FiguresText(2, f),
              QString(108, u'*') +
                  "\n\n< Sum of Data = 0x0, Checksum = 0x100 Quintark checksum = 0x00FF >\n");
}

TEST(BuildSummaryText, ChecksumOfARoundSumReads0x100)
{
    // The checksum is 0x100 minus the low byte of the sum, so a low byte of 0 gives 0x100 and 0x01
    // gives 0xFF.
    EXPECT_EQ(BuildSummary::Checksum(0x1200), 0x100);
    EXPECT_EQ(BuildSummary::Checksum(0x12345601), 0xFF);
}

TEST(BuildSummaryText, KeilStyleHasOnlyTheSumLine)
{
    SummaryFigures f;
    f.programSize = 100;
    f.sum = 0xABCDE;
    f.checksum = BuildSummary::Checksum(f.sum);
    f.quintark = 0x1234;
    EXPECT_EQ(BuildSummary::FiguresText(3, f),
              "\n< Sum of Data = 0xABCDE, Checksum = 0x22 Quintark checksum = 0x1234 >\n");
}

TEST(BuildSummaryText, LogIsCutBeforeAnEarlierSummary)
{
    // The cut needs "bytes" twice as well as a line of stars; the other two logs each lack one of
    // these and stay whole.
    EXPECT_EQ(BuildSummary::TrimLog("out 1 bytes, 2 bytes\n*****\nold"), "out 1 bytes, 2 bytes\n");
    EXPECT_EQ(BuildSummary::TrimLog("one bytes\n*****\nkept"), "one bytes\n*****\nkept");
    EXPECT_EQ(BuildSummary::TrimLog("bytes bytes no stars"), "bytes bytes no stars");
}

}  // namespace
