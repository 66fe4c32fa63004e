/*
 * Checks how the data, idata and xdata sizes are taken from linker map text. ParseNewStyleMap gets
 * the ticker fixture, with and without its memory layout, and a small literal map, while
 * ParseClassicMap gets lines of section tokens. ReadDataSizes is run on files in a temporary
 * directory, where its first argument decides which way a map is read.
 */
#include "build/MapFileSizes.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kFixtures = QStringLiteral(KORVAN_FIXTURES "/build/");

// Both conditions are needed: a line goes only if it starts with the area name and also carries a
// byte count, so the "XSEG = 0x0001" assignment survives.
QByteArray WithoutAreaLine(QByteArray map, const QByteArray& area)
{
    QList<QByteArray> kept;
    for (const QByteArray& line : map.split('\n')) {
        if (!(line.startsWith(area + " ") && line.contains("bytes ("))) {
            kept << line;
        }
    }
    return kept.join('\n');
}

TEST(MapFileSizes, SdccMapTakesDirectDataFromItsMemoryLayout)
{
    const QByteArray map = KorvanTest::ReadFile(kFixtures + "ticker.map");
    const QByteArray mem = KorvanTest::ReadFile(kFixtures + "ticker.mem");
    ASSERT_FALSE(map.isEmpty());
    // The DSEG line spans the whole direct area: 0x80, not the program's 8 bytes.
    ASSERT_TRUE(map.contains("DSEG                                00000000    00000080 ="));
    const DataSizes sizes = ParseNewStyleMap(map, mem);
    EXPECT_EQ(sizes.data, 8);
    EXPECT_EQ(sizes.idata, 4);
    EXPECT_EQ(sizes.xdata, 24);
    EXPECT_EQ(CountMemDataCells(mem), 8);

    QTemporaryDir dir;
    ASSERT_TRUE(KorvanTest::WriteFile(dir.filePath("ticker.map"), map));
    ASSERT_TRUE(KorvanTest::WriteFile(dir.filePath("ticker.mem"), mem));
    // Only the map's path is passed, so a result of 8 shows that the .mem file beside it was found
    // and used.
    const DataSizes read = ReadDataSizes(2, dir.filePath("ticker.map"));
    EXPECT_EQ(read.data, 8);
    EXPECT_EQ(read.xdata, 24);
}

TEST(MapFileSizes, AnAreaTheLinkerLeftOutIsEmptyNotItsBaseAddress)
{
    // Without an XSEG area only "XSEG = 0x0001" names it: that is an address, not a size.
    const QByteArray map = WithoutAreaLine(KorvanTest::ReadFile(kFixtures + "ticker.map"), "XSEG");
    ASSERT_TRUE(map.contains("XSEG = 0x0001"));
    EXPECT_EQ(ParseNewStyleMap(map, std::nullopt).xdata, 0);
}

TEST(MapFileSizes, ClassicLayoutKeepsTheAreaLineRule)
{
    const QByteArray map = "Area                       Addr   Size   Decimal Bytes (Attributes)\n"
                           "--------------------       ----   ----   ------- ----- ------------\n"
                           "DSEG                       0008   0005 =      5. bytes (REL,CON)\n"
                           "ISEG                       0030   0010 =     16. bytes (REL,CON)\n"
                           "XSEG                       0000   0120 =    288. bytes (REL,CON)\n";
    // The layout row marks three cells against the 5 bytes of the DSEG line, so the result tells
    // which source was used.
    const DataSizes sizes = ParseNewStyleMap(map, QByteArray("0x00:|a|a|a|\n"));
    EXPECT_EQ(sizes.data, 5);  // not an SDCC linker map: the memory layout is not consulted
    EXPECT_EQ(sizes.idata, 16);
    EXPECT_EQ(sizes.xdata, 0x120);
}

TEST(MapFileSizes, ClassicStyleReadsTheSectionTokens)
{
    // With two numbers the second is the size, so .iseg gives 0x20. A lone number is the size
    // itself, as is 0100 when the next token is no number. Both line endings occur.
    const DataSizes sizes =
        ParseClassicMap(".text 0000 0400\r\n.bss 0012\r\n.iseg 0080 0020\n.xseg 0100 x\n");
    EXPECT_EQ(sizes.data, 0x12);
    EXPECT_EQ(sizes.idata, 0x20);
    EXPECT_EQ(sizes.xdata, 0x100);
}

TEST(MapFileSizes, KeilStyleAndMissingFilesGiveZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(KorvanTest::WriteFile(dir.filePath("d.map"), ".bss 0012\n"));
    // The same file gives 0x12 under style 1, so this zero comes from the style and not from the
    // content.
    EXPECT_EQ(ReadDataSizes(3, dir.filePath("d.map")).data, 0);
    EXPECT_EQ(ReadDataSizes(1, dir.filePath("d.map")).data, 0x12);
    EXPECT_EQ(ReadDataSizes(2, dir.filePath("gone.map")).xdata, 0);
}

}  // namespace
