// LoadHexFile, the flash writer's loader: the range check against the device's code and EEPROM
// areas, with its exact messages, over all records before the end record.
#include "HexTestSupport.h"
#include "hex/IntelHex.h"

#include <gtest/gtest.h>

using HexTest::CHexFiles;
using HexTest::ImageWith;
using HexTest::Placement;
using HexTest::SameImage;

namespace {

// Code and EEPROM sizes of two device profiles.
constexpr int kZenva20Code = 0xF800, kZenva20Eeprom = 0x800;
// EEPROM follows directly on code: here it covers 0x1C00 to 0x1FFF, as 0x1C00 + 0x400 = 0x2000. In
// the profile above the two sizes add up to 0x10000.
constexpr int kZenva21Code = 0x1C00, kZenva21Eeprom = 0x400;

// One file and what loading it must report. The addresses and the byte count are checked for
// refused files as well.
struct CLoaderCase {
    const char* name;
    QByteArray text;
    int codeSize;
    int eepromSize;
    // True accepts the EEPROM area only. False accepts code and also the EEPROM area behind it,
    // although the message for a refused file then names the code range alone.
    bool eepromMode;
    const char* message;  // empty when accepted
    // The addresses are full ones and may lie above 0xFFFF, while dataBytes counts only bytes that
    // fall inside the 64 KiB. Ten data bytes from 0xFFFA would give a highest address of 0x10003
    // and a count of 6.
    int lowest, highest, dataBytes;
    std::vector<Placement> image;  // when accepted
};

// Names the case in failures instead of dumping its bytes.
void PrintTo(const CLoaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class HexFlashLoaderTest : public testing::TestWithParam<CLoaderCase> {};

TEST_P(HexFlashLoaderTest, ChecksTheAddressRange)
{
    const CLoaderCase& c = GetParam();
    CHexFiles files;
    const QString path = files.Write("image.hex", c.text);
    ProgramImage image;
    // The expected image is 0xFF wherever no data is placed, so starting from 0x00 shows whether
    // the loader clears the image itself, for a refused file too.
    image.fill(0x00);

    const CHexLoadResult result = LoadHexFile(path, image, c.codeSize, c.eepromSize, c.eepromMode);
    // The whole text is compared, so a change to the loader's wording has to be made in the table
    // too.
    EXPECT_EQ(result.message, QString(c.message));
    // A file is accepted exactly when there is no message.
    EXPECT_EQ(result.ok, result.message.isEmpty());
    EXPECT_EQ(result.lowest, c.lowest);
    EXPECT_EQ(result.highest, c.highest);
    EXPECT_EQ(result.dataBytes, c.dataBytes);
    // The length covers the whole file, line ends and end record included, even when the file is
    // refused.
    EXPECT_EQ(result.fileLength, c.text.size());
    // A refused file leaves nothing of itself in the image.
    EXPECT_TRUE(SameImage(ImageWith(result.ok ? c.image : std::vector<Placement>{}), image));
}

// The bytes of a record, checksum included, add up to 0 modulo 256; here 01 + FF = 0x100. New rows
// need a matching checksum.
const QByteArray kEnd = ":00000001FF\r\n";

// The rows sit on the edges of the ranges: 0xF7FF is one byte below the EEPROM area, 0x2000 one
// byte above it. In BankedImageRefused the address record sets the upper half to 0001, so the data
// lies at 0x10000 + 0x0080 = 0x10080 and no byte is counted. In CodeModeRecordPastTheImage 16
// bytes from 0xFFF8 reach 0x10007, and only the 8 up to 0xFFFF count. A file with nothing but the
// end record is accepted, with zeros throughout and a blank image.
INSTANTIATE_TEST_SUITE_P(
    Devices, HexFlashLoaderTest,
    testing::Values(
        CLoaderCase{"EepromBelowItsArea",
                    ":01F7FF00AA5F\r\n" + kEnd,
                    kZenva20Code,
                    kZenva20Eeprom,
                    true,
                    "Adderss Range must fit to 0xF800~0xFFFF.",
                    0xF7FF,
                    0xF7FF,
                    1,
                    {}},
        CLoaderCase{"EepromInsideItsArea",
                    ":02F80000010203\r\n" + kEnd,
                    kZenva20Code,
                    kZenva20Eeprom,
                    true,
                    "",
                    0xF800,
                    0xF801,
                    2,
                    {{0xF800, "0102"}}},
        CLoaderCase{"EepromAboveItsArea",
                    ":01200000AA35\r\n" + kEnd,
                    kZenva21Code,
                    kZenva21Eeprom,
                    true,
                    "Adderss Range must fit to 0x1C00~0x1FFF.",
                    0x2000,
                    0x2000,
                    1,
                    {}},
        // Only data records count toward the lowest address: a bank-0 address record is no data.
        CLoaderCase{"EepromWithExtendedAddressRecord",
                    ":020000040000FA\r\n:011C000005DE\r\n" + kEnd,
                    kZenva21Code,
                    kZenva21Eeprom,
                    true,
                    "",
                    0x1C00,
                    0x1C00,
                    1,
                    {{0x1C00, "05"}}},
        // A banked image never folds onto the code space.
        CLoaderCase{"BankedImageRefused",
                    ":020000040001F9\r\n:01008000225D\r\n" + kEnd,
                    kZenva20Code,
                    kZenva20Eeprom,
                    false,
                    "Adderss Range must fit to 0x0000~0xF7FF.",
                    0x10080,
                    0x10080,
                    0,
                    {}},
        CLoaderCase{"CodeModeTakesTheEepromArea",
                    ":011FFF00AA37\r\n" + kEnd,
                    kZenva21Code,
                    kZenva21Eeprom,
                    false,
                    "",
                    0x1FFF,
                    0x1FFF,
                    1,
                    {{0x1FFF, "AA"}}},
        CLoaderCase{"CodeModeBeyondTheEeprom",
                    ":01200000AA35\r\n" + kEnd,
                    kZenva21Code,
                    kZenva21Eeprom,
                    false,
                    "Adderss Range must fit to 0x0000~0x1BFF.",
                    0x2000,
                    0x2000,
                    1,
                    {}},
        // Code and EEPROM fill the 64 KiB; a record running past 0xFFFF must still be refused.
        CLoaderCase{"CodeModeRecordPastTheImage",
                    ":10FFF8000102030405060708090A0B0C0D0E0F1071\r\n" + kEnd,
                    kZenva20Code,
                    kZenva20Eeprom,
                    false,
                    "Adderss Range must fit to 0x0000~0xF7FF.",
                    0xFFF8,
                    0x10007,
                    8,
                    {}},
        CLoaderCase{"EndRecordOnlyAccepted", kEnd, kZenva21Code, kZenva21Eeprom, false, "", 0, 0, 0,
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
