// The HEX readers: ReadImage, CountDataBytes, LoadForFlash and the two build-summary scans, on
// well-formed, malformed, unopenable and very large files.
#include "hex/IntelHex.h"
#include "HexTestSupport.h"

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
    int highest;                                       // ReadImage
    std::vector<Placement> image;                      // ReadImage's image
    int flashHighest;                                  // LoadForFlash
    std::optional<std::vector<Placement>> flashImage;  // when it differs from ReadImage's
    int dataBytes;                                     // CountDataBytes
    uint32_t sum;                                      // ScanDataSum
    int programSize;                                   // ScanProgramSize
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
    EXPECT_EQ(ReadImage(path, image), c.highest);
    EXPECT_TRUE(SameImage(ImageWith(c.image), image));

    image.fill(0x00);
    EXPECT_EQ(LoadForFlash(path, image), c.flashHighest);
    EXPECT_TRUE(SameImage(ImageWith(c.flashImage.value_or(c.image)), image));

    EXPECT_EQ(CountDataBytes(path), c.dataBytes);
    EXPECT_EQ(ScanDataSum(path), c.sum);
    EXPECT_EQ(ScanProgramSize(path), c.programSize);
}

const QByteArray kEnd = ":00000001FF\r\n";

INSTANTIATE_TEST_SUITE_P(
    Records, HexReaderTest,
    testing::Values(
        CReaderCase{"DataRecord",
                    ":0300300002337A1E\r\n" + kEnd,
                    0x32,
                    {{0x30, "02337A"}},
                    0x32,
                    {},
                    3,
                    0xAF,
                    0x32},
        CReaderCase{"WrongChecksumAccepted",
                    ":0300300002337A00\r\n" + kEnd,
                    0x32,
                    {{0x30, "02337A"}},
                    0x32,
                    {},
                    3,
                    0xAF,
                    0x32},
        CReaderCase{"HighestIsAnAddressNotASize",
                    ":10010000000102030405060708090A0B0C0D0E0F77\r\n" + kEnd,
                    0x10F,
                    {{0x100, "000102030405060708090A0B0C0D0E0F"}},
                    0x10F,
                    {},
                    16,
                    120,
                    271},
        // Only the flash readers count other record types toward the highest address, and an
        // extended-address record moves nothing.
        CReaderCase{"ExtendedAddressRecord", ":020000040000FA\r\n" + kEnd, 0, {}, 1, {}, 0, 0, 0},
        CReaderCase{"OtherTypesDiscarded",
                    ":024000040000BA\r\n:0300300002337A1E\r\n:03005005AABBCC00\r\n" + kEnd,
                    0x32,
                    {{0x30, "02337A"}},
                    0x4001,
                    {},
                    3,
                    0xAF,
                    0x32},
        CReaderCase{"EndRecordStops",
                    ":0100000011EE\r\n" + kEnd + ":0100100022CD\r\n",
                    0,
                    {{0, "11"}},
                    0,
                    {},
                    1,
                    0x11,
                    0},
        CReaderCase{"GarbageLowerCaseNoEndRecord",
                    "garbage\n:02001000abcd76\nnoise;;\n:0100200099 46",
                    0x20,
                    {{0x10, "ABCD"}, {0x20, "99"}},
                    0x20,
                    {},
                    3,
                    0x211,
                    0x20},
        CReaderCase{"EmptyFile", "", 0, {}, 0, {}, 0, 0, 0},
        // "1G" reads as 1 and "Z0" as 0.
        CReaderCase{"FieldReadUpToNonHexDigit",
                    ":1GZ03000AB00\r\n" + kEnd,
                    0x30,
                    {{0x30, "AB"}},
                    0x30,
                    {},
                    1,
                    0xAB,
                    0x30},
        // A short record takes its data fields from whatever follows, line end included.
        CReaderCase{"ShortRecordReadsOn",
                    ":0300000012\r\n:0100100055AA\r\n",
                    2,
                    {{0, "120000"}},
                    2,
                    {},
                    3,
                    0x12,
                    2},
        // Readers that read the checksum field swallow a ':' in it; the others resynchronise on it.
        CReaderCase{"ColonInChecksumField",
                    ":01000000AB:01000100CD\r\n",
                    1,
                    {{0, "ABCD"}},
                    0,
                    std::vector<Placement>{{0, "AB"}},
                    1,
                    0x178,
                    1},
        CReaderCase{"RecordCutShortIsDropped",
                    ":020000001234B8\r\n:04001000AABB",
                    1,
                    {{0, "1234"}},
                    1,
                    {},
                    2,
                    0x46,
                    1},
        CReaderCase{"OverlapCountsTwiceLaterWins",
                    ":0100000011EE\r\n:0100000022DD\r\n",
                    0,
                    {{0, "22"}},
                    0,
                    {},
                    2,
                    0x33,
                    0},
        // Bytes past 0xFFFF are not stored; addresses that index the image stop at 0xFFFF.
        CReaderCase{"RecordRunsPastTheImage",
                    ":10FFF8000102030405060708090A0B0C0D0E0F1071\r\n" + kEnd,
                    0xFFFF,
                    {{0xFFF8, "0102030405060708"}},
                    0xFFFF,
                    {},
                    16,
                    136,
                    0x10007}),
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

// Files of gigabytes are streamed: a record beyond 2 GiB of padding is found (no 32-bit offsets),
// the end record stops the reader before the rest, and memory stays small throughout.
TEST(HexHugeFileTest, StreamsPastGigabytesAndStopsAtTheEndRecord)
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
    EXPECT_EQ(ReadImage(afterHole, image), 0x32);
    EXPECT_TRUE(SameImage(ImageWith({{0x30, "02337A"}}), image));
    EXPECT_EQ(ReadImage(endFirst, image), 0);
    EXPECT_TRUE(SameImage(ImageWith({{0, "11"}}), image));
    EXPECT_LT(PeakResidentKiB() - before, 64 * 1024);
}

}  // namespace
