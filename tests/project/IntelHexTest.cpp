// The HEX readers: ReadImage, CountDataBytes, LoadForFlash and the two build-summary scans, on
// well-formed, malformed, unopenable and very large files.
#include "hex/IntelHex.h"
#include "HexTestSupport.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <optional>

using HexTest::CHexFiles;
using HexTest::ImageWith;
using HexTest::Placement;
using HexTest::SameImage;

namespace {

struct CReaderCase {
    const char* name;
    QByteArray text;
    int highest;                   // ReadImage
    std::vector<Placement> image;  // ReadImage's and LoadForFlash's image
    int flashHighest;              // LoadForFlash
    int dataBytes;                 // CountDataBytes
    uint32_t sum;                  // ScanDataSum
    int programSize;               // ScanProgramSize
};

void PrintTo(const CReaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class HexReaderTest : public testing::TestWithParam<CReaderCase> {};

TEST_P(HexReaderTest, EveryReaderGivesItsResult)
{
    const CReaderCase& c = GetParam();
    CHexFiles files;
    const QString path = files.Write("in.hex", c.text);

    ProgramImage image;
    image.fill(0x00);  // the loaders clear it themselves
    QString error = "unset";
    EXPECT_EQ(ReadImage(path, image, &error), c.highest);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(SameImage(ImageWith(c.image), image));

    image.fill(0x00);
    EXPECT_EQ(LoadForFlash(path, image), c.flashHighest);
    EXPECT_TRUE(SameImage(ImageWith(c.flashHighest < 0 ? std::vector<Placement>{} : c.image), image));

    EXPECT_EQ(CountDataBytes(path), c.dataBytes);
    EXPECT_EQ(ScanDataSum(path), c.sum);
    EXPECT_EQ(ScanProgramSize(path), c.programSize);
}

const QByteArray kEnd = ":00000001FF\r\n";

INSTANTIATE_TEST_SUITE_P(
    Records, HexReaderTest,
    testing::Values(
        CReaderCase{"DataRecord", ":0300300002337A1E\r\n" + kEnd, 0x32, {{0x30, "02337A"}}, 0x32, 3,
                    0xAF, 0x32},
        CReaderCase{"HighestIsAnAddressNotASize",
                    ":10010000000102030405060708090A0B0C0D0E0F77\r\n" + kEnd, 0x10F,
                    {{0x100, "000102030405060708090A0B0C0D0E0F"}}, 0x10F, 16, 120, 271},
        // An extended address record of bank 0 moves nothing and is no data.
        CReaderCase{"ExtendedAddressBankZero", ":020000040000FA\r\n" + kEnd, 0, {}, 0, 0, 0, 0},
        // Start address records are read over.
        CReaderCase{"StartAddressRecords",
                    ":0400000300001234B3\r\n:0300300002337A1E\r\n:0400000500001234B1\r\n" + kEnd,
                    0x32, {{0x30, "02337A"}}, 0x32, 3, 0xAF, 0x32},
        // LF or CRLF line ends, lower-case digits, blanks around a record, blank lines.
        CReaderCase{"LowerCaseBlanksAndBlankLines",
                    "\n  :02001000abcd76 \t\r\n\n:010020009946\n:00000001ff\n", 0x20,
                    {{0x10, "ABCD"}, {0x20, "99"}}, 0x20, 3, 0x211, 0x20},
        CReaderCase{"EndRecordStopsTheReading",
                    ":0100000011EE\r\n" + kEnd + "anything at all\n:0100", 0, {{0, "11"}}, 0, 1,
                    0x11, 0},
        CReaderCase{"OverlapCountsTwiceLaterWins", ":0100000011EE\r\n:0100000022DD\r\n" + kEnd, 0,
                    {{0, "22"}}, 0, 2, 0x33, 0},
        // Bytes past 0xFFFF are not stored in the 64 KiB image, and the flash update refuses them.
        CReaderCase{"RecordRunsPastTheImage",
                    ":10FFF8000102030405060708090A0B0C0D0E0F1071\r\n" + kEnd, 0xFFFF,
                    {{0xFFF8, "0102030405060708"}}, -1, 16, 136, 0x10007},
        // A banked image: bank 1 is never folded onto the 64 KiB image.
        CReaderCase{"BankedDataStaysAboveTheImage",
                    ":01008000116E\r\n:020000040001F9\r\n:01008000225D\r\n" + kEnd, 0xFFFF,
                    {{0x80, "11"}}, -1, 2, 0x33, 0x10080},
        // An extended segment address record gives a base of 16 times its value.
        CReaderCase{"SegmentBase", ":020000020100FB\r\n:0100050011E9\r\n" + kEnd, 0x1005,
                    {{0x1005, "11"}}, 0x1005, 1, 0x11, 0x1005}),
    [](const auto& info) { return std::string(info.param.name); });

// Files that are not whole: every reader refuses them, loads nothing and names the line.
struct CRefusedCase {
    const char* name;
    QByteArray text;
    const char* reason;  // after "<path>: "
};

void PrintTo(const CRefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class HexRefusedTest : public testing::TestWithParam<CRefusedCase> {};

TEST_P(HexRefusedTest, EveryReaderRefusesWithTheLine)
{
    const CRefusedCase& c = GetParam();
    CHexFiles files;
    const QString path = files.Write("bad.hex", c.text);
    const QString expected = path + ": " + c.reason;

    ProgramImage image;
    image.fill(0x00);
    QString error;
    EXPECT_EQ(ReadImage(path, image, &error), 0);
    EXPECT_EQ(error, expected);
    EXPECT_TRUE(SameImage(ImageWith({}), image));

    image.fill(0x00);
    error.clear();
    EXPECT_EQ(LoadForFlash(path, image, &error), -1);
    EXPECT_EQ(error, expected);
    EXPECT_TRUE(SameImage(ImageWith({}), image));

    EXPECT_EQ(CountDataBytes(path), -1);
    EXPECT_EQ(ScanDataSum(path), 0u);
    EXPECT_EQ(ScanProgramSize(path), 0);

    const CHexLoadResult loaded = LoadHexFile(path, image, 0x1C00, 0x400, false);
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.message, expected);
    EXPECT_TRUE(SameImage(ImageWith({}), image));

    error.clear();
    EXPECT_FALSE(NormaliseHexFile(path, &error));
    EXPECT_EQ(error, expected);
    EXPECT_EQ(KorvanTest::ReadFile(path), c.text);
    EXPECT_FALSE(QFileInfo::exists(files.Path("temp.hex")));
}

INSTANTIATE_TEST_SUITE_P(
    Files, HexRefusedTest,
    testing::Values(
        CRefusedCase{"BadChecksum", ":0100000011EE\r\n:0300300002337A00\r\n" + kEnd,
                     "line 2: bad checksum 00 (1E expected)"},
        // Cut short, a record must not take the next one as its data.
        CRefusedCase{"ShortRecord", ":0300000012\r\n:0100100055AA\r\n" + kEnd,
                     "line 1: record shorter than its byte count"},
        CRefusedCase{"RecordCutShortAtTheEnd", ":020000001234B8\r\n:04001000AABB",
                     "line 2: record shorter than its byte count"},
        CRefusedCase{"LongRecord", ":0100000011EE00\r\n" + kEnd,
                     "line 1: record longer than its byte count"},
        CRefusedCase{"UnsupportedType", ":0100000611E8\r\n" + kEnd,
                     "line 1: unsupported record type 06"},
        CRefusedCase{"AddressRecordOfWrongLength", ":0100000400FB\r\n" + kEnd,
                     "line 1: extended address record with 1 bytes"},
        CRefusedCase{"TextBetweenRecords", ":0100000011EE\r\nnoise;;\r\n" + kEnd,
                     "line 2: not a HEX record"},
        CRefusedCase{"NotAHexDigit", ":1GZ03000AB00\r\n" + kEnd,
                     "line 1: not a HEX record (a character that is not a hexadecimal digit, or an "
                     "odd number of digits)"},
        CRefusedCase{"TwoRecordsOnOneLine", ":01000000AB54:01000100CD31\r\n" + kEnd,
                     "line 1: not a HEX record (a character that is not a hexadecimal digit, or an "
                     "odd number of digits)"},
        CRefusedCase{"NoEndRecord", ":0100000011EE\r\n", "no end record"},
        CRefusedCase{"EmptyFile", "", "no end record"},
        CRefusedCase{"EndlessLine", QByteArray(5000, 'A'), "line 1: longer than any record"}),
    [](const auto& info) { return std::string(info.param.name); });

// Inputs that are not readable HEX files.
class HexUnopenableTest : public testing::TestWithParam<const char*> {
protected:
    QString Prepare(const QString& kind)
    {
        const QString path = m_files.Path("target.hex");
        if (kind == "directory") {
            EXPECT_TRUE(QDir().mkpath(path));
        } else if (kind == "fifo") {
            EXPECT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        return path;
    }
    CHexFiles m_files;
};

TEST_P(HexUnopenableTest, GivesTheUnopenableResultWithoutBlocking)
{
    const QString path = Prepare(GetParam());
    ProgramImage image;
    image.fill(0x00);
    EXPECT_EQ(ReadImage(path, image), 0);
    EXPECT_TRUE(SameImage(ImageWith({}), image));
    image.fill(0x00);
    EXPECT_EQ(LoadForFlash(path, image), -1);
    EXPECT_TRUE(SameImage(ImageWith({}), image));
    EXPECT_EQ(CountDataBytes(path), -1);
    EXPECT_EQ(ScanDataSum(path), 0u);
    EXPECT_EQ(ScanProgramSize(path), 0);
    EXPECT_EQ(LoadHexFile(path, image, 0x1C00, 0x400, false).message, "File Open Error");

    // Normalising must neither create the file nor leave a temp.hex behind.
    EXPECT_FALSE(NormaliseHexFile(path));
    EXPECT_FALSE(QFileInfo::exists(m_files.Path("temp.hex")));
    EXPECT_EQ(QFileInfo(path).exists(), QString(GetParam()) != "missing");
}

INSTANTIATE_TEST_SUITE_P(Inputs, HexUnopenableTest, testing::Values("missing", "directory", "fifo"),
                         [](const auto& info) { return std::string(info.param); });

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Files of gigabytes are streamed: the end record stops the reader before the rest, text that is
// no record refuses the file at once, and memory stays small throughout.
TEST(HexHugeFileTest, StopsAtTheEndRecordOrTheFirstBadLine)
{
    constexpr qint64 kHole = (2LL << 30) + 4096;  // past any 32-bit signed offset
    CHexFiles files;
    const QString afterHole = files.Path("after-hole.hex");
    const QString endFirst = files.Path("end-first.hex");
    for (const auto& [path, head] :
         {std::pair{afterHole, QByteArray()}, std::pair{endFirst, ":0100000011EE\r\n" + kEnd}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(head);
        ASSERT_TRUE(file.seek(kHole));  // sparse: the gap costs no disk space
        file.write(":0300300002337A1E\r\n");
    }

    const long before = PeakResidentKiB();
    ProgramImage image;
    QString error;
    EXPECT_EQ(ReadImage(afterHole, image, &error), 0);
    EXPECT_EQ(error, afterHole + ": line 1: longer than any record");
    EXPECT_EQ(ReadImage(endFirst, image, &error), 0);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(SameImage(ImageWith({{0, "11"}}), image));
    EXPECT_LT(PeakResidentKiB() - before, 64 * 1024);
}

}  // namespace
