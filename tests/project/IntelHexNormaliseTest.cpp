// NormaliseHexFile: the byte-exact 16-byte rewrite, and that the original survives any failure.
#include "HexTestSupport.h"
#include "TestEnvironment.h"
#include "hex/IntelHex.h"
#include "host/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using HexTest::CHexFiles;
using HexTest::SameImage;
using KorvanTest::ReadFile;

namespace {

struct CNormaliseCase {
    const char* name;
    QByteArray input;
    QByteArray output;
};

void PrintTo(const CNormaliseCase& c, std::ostream* os)
{
    *os << c.name;
}

class HexNormaliseTest : public testing::TestWithParam<CNormaliseCase> {};

TEST_P(HexNormaliseTest, RewritesInSixteenByteRecords)
{
    const CNormaliseCase& c = GetParam();
    CHexFiles files;
    const QString path = files.Write("Prog.hex", c.input);
    ASSERT_TRUE(NormaliseHexFile(path));
    EXPECT_EQ(ReadFile(path), c.output);
    EXPECT_FALSE(QFileInfo::exists(files.Path("temp.hex")));
}

INSTANTIATE_TEST_SUITE_P(
    Files, HexNormaliseTest,
    testing::Values(
        CNormaliseCase{"GapsFilledWithFF",
                       ":050000000102030405EC\r\n:0100200020BF\r\n:00000001FF\r\n",
                       ":100000000102030405FFFFFFFFFFFFFFFFFFFFFFEC\r\n"
                       ":1000200020FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFBF\r\n"
                       ":00000001FF\r\n"},
        CNormaliseCase{"TopOfMemory", ":08FFF8000102030405060708DD\n:00000001FF\n",
                       ":10FFF000FFFFFFFFFFFFFFFF0102030405060708E5\r\n:00000001FF\r\n"},
        // The part of the record past 0xFFFF keeps its address, in bank 1.
        CNormaliseCase{"RecordRunsPastTheImage",
                       ":10FFF8000102030405060708090A0B0C0D0E0F1071\r\n:00000001FF\r\n",
                       ":10FFF000FFFFFFFFFFFFFFFF0102030405060708E5\r\n"
                       ":020000040001F9\r\n"
                       ":10000000090A0B0C0D0E0F10FFFFFFFFFFFFFFFF94\r\n:00000001FF\r\n"},
        // Banks keep their layout: each bank above the first gets its address record, once.
        CNormaliseCase{"BankedImageKeepsItsBanks",
                       ":020000040002F8\r\n:0100100033BC\r\n:020000040000FA\r\n:0100000011EE\r\n"
                       ":020000040001F9\r\n:01008000225D\r\n:01009000442B\r\n:00000001FF\r\n",
                       ":1000000011FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEE\r\n"
                       ":020000040001F9\r\n"
                       ":1000800022FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF5D\r\n"
                       ":1000900044FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF2B\r\n"
                       ":020000040002F8\r\n"
                       ":1000100033FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFBC\r\n:00000001FF\r\n"},
        // A whole aligned block of 0xFF program bytes vanishes from the file.
        CNormaliseCase{"BlankBlockDropped",
                       ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0\r\n:0100200000DF\r\n:00000001FF\r\n",
                       ":1000200000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFDF\r\n:00000001FF\r\n"},
        CNormaliseCase{"NoData", ":00000001FF\r\n", ":00000001FF\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A real linker output: the rewrite matches the stored dump and loads back to the same image.
TEST(HexNormaliseFixtureTest, LinkerOutputMatchesStoredDump)
{
    CHexFiles files;
    const QByteArray original = ReadFile(KORVAN_FIXTURES "/hex/blink.ihx");
    ASSERT_FALSE(original.isEmpty());
    const QString path = files.Write("blink.hex", original);
    ProgramImage before;
    const int highest = ReadImage(path, before);

    ASSERT_TRUE(NormaliseHexFile(path));
    EXPECT_EQ(ReadFile(path), ReadFile(KORVAN_FIXTURES "/hex/blink.normalised.hex"));
    ProgramImage after;
    EXPECT_EQ(ReadImage(path, after), highest | 0xF);  // the last record runs to its block end
    EXPECT_TRUE(SameImage(before, after));
}

TEST(HexNormaliseSafetyTest, FailedReplacementKeepsTheOriginal)
{
    CHexFiles files;
    const QByteArray original = ":0100000011EE\n:00000001FF\n";
    const QString path = files.Write("prog.hex", original);
    ASSERT_TRUE(QDir().mkpath(files.Path("temp.hex")));  // temp.hex cannot be written

    EXPECT_FALSE(NormaliseHexFile(path));
    EXPECT_EQ(ReadFile(path), original);
}

TEST(HexNormaliseSafetyTest, FullDiskKeepsTheOriginalAndNoTemporary)
{
    CHexFiles files;
    const QByteArray original = ":0100000011EE\n";
    const QString path = files.Write("prog.hex", original);
    Host::SetAtomicWriteFaultForTesting([](const QString&) { return qint64(30); });
    const bool normalised = NormaliseHexFile(path);
    Host::SetAtomicWriteFaultForTesting({});
    EXPECT_FALSE(normalised);
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"prog.hex"});
}

TEST(HexNormaliseSafetyTest, FileNamedTempHexIsRewrittenInPlace)
{
    CHexFiles files;
    const QString path = files.Write("temp.hex", ":0100000011EE\n:00000001FF\n");
    ASSERT_TRUE(NormaliseHexFile(path));
    EXPECT_EQ(ReadFile(path), ":1000000011FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEE\r\n:00000001FF\r\n");
}

}  // namespace
