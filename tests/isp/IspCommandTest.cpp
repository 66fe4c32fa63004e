/*
 * Pins down both directions of the programmer protocol without a device: the bytes that IspCommand
 * builds and the way CIspReply reads what comes back. Tables of rows drive the larger checks, and
 * a failure prints the row's name. The values that commands rest on are covered as well, such as
 * the lock bytes and the device order, whose index goes out on the wire.
 */
#include "isp/IspCommand.h"
#include "TestEnvironment.h"
#include "isp/CIspReply.h"
#include "isp/IspDeviceProfile.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace {

const std::array<std::uint8_t, 3> kThree{0x00, 0xA5, 0xFF};

struct CCommandRow {
    const char* name;
    std::function<QByteArray()> build;
    QByteArray wire;
};

// Numbers go out as four lower-case hex digits, data bytes as two. SetDevice sends 0x80 plus the
// index, so 2 becomes 0082.
TEST(IspCommandTest, TextCommandsAreByteExact)
{
    const CCommandRow rows[] = {
        {"reset", IspCommand::Reset, "$isp_reset#OK"},
        {"program flash text", [] { return IspCommand::ProgramFlashText(0xF000, kThree); },
         "$isp_program_flash,f000,0003:00a5ff#OK"},
        {"read flash", [] { return IspCommand::ReadFlash(0x1BF0, 16); },
         "$isp_read_flash,1bf0,0010#OK"},
        {"erase chip", IspCommand::EraseChip, "$isp_erase_chip#OK"},
        {"set device ZENVA2.1", [] { return IspCommand::SetDevice(2); }, "$SD,0082#O%"},
        {"set device ORDA1.0", [] { return IspCommand::SetDevice(5); }, "$SD,0085#O%"},
        {"get device", IspCommand::GetDevice, "$GD#O@"},
        {"get status", IspCommand::GetStatus, "$get_status#OK"},
        {"set status", [] { return IspCommand::SetStatus(2); }, "$set_status,0002#OK"},
        {"program eeprom",
         [] {
             const std::uint8_t b = 0xAB;
             return IspCommand::ProgramEeprom(0xF800, {&b, 1});
         },
         "$isp_program_eeprom,f800,0001:ab#OK"},
        {"read eeprom", [] { return IspCommand::ReadEeprom(0x1C00, 16); },
         "$isp_read_eeprom,1c00,0010#OK"},
        {"read mask", [] { return IspCommand::ReadMask(0x3400); }, "$isp_read_mask,3400#OK"},
        {"write information block", [] { return IspCommand::WriteInfoBlock(0x2710, 0x2002, 0x10); },
         "$isp_write_if,2710,2002,0010#OK"},
        {"lock level 3 ZENVA2.0",
         [] { return IspCommand::WriteLock(IspDeviceProfile(1), *IspCommand::LockValue(3)); },
         "$isp_write_if,00c7,0000,0038#OK"},
        {"lock level 3 ZENVA2.1",
         [] { return IspCommand::WriteLock(IspDeviceProfile(2), *IspCommand::LockValue(3)); },
         "$isp_write_if,2710,2000,0038#OK"},
        {"read information block", [] { return IspCommand::ReadInfoBlock(0x000F); },
         "$isp_read_if,000f#OK"},
    };
    for (const CCommandRow& row : rows) {
        EXPECT_EQ(row.build(), row.wire) << row.name;
    }
}

// Address and count are raw bytes, high byte first, so 0x1200 and 240 give 12 00 00 F0, and the
// whole frame is 4 + 4 + 240 + 3 = 251 bytes.
TEST(IspCommandTest, FlashFrameCarriesRawAddressCountAndData)
{
    std::vector<std::uint8_t> data(240);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i);
    }
    const QByteArray frame = IspCommand::FlashFrame(0x1200, data);
    ASSERT_EQ(frame.size(), 4 + 4 + 240 + 3);
    EXPECT_EQ(frame.left(8), QByteArray("+$pf\x12\x00\x00\xF0", 8));
    EXPECT_EQ(frame.mid(8, 240), QByteArray(reinterpret_cast<const char*>(data.data()), 240));
    EXPECT_EQ(frame.right(3), "#OK");

    const std::uint8_t one = 0x23;  // '#' among the data is data
    EXPECT_EQ(IspCommand::FlashFrame(0x0120, {&one, 1}),
              QByteArray("+$pf\x01\x20\x00\x01##OK", 12));
}

// A level clears that many low bits of 0x3F: level 3 gives 0x38. Outside 0 to 6 there is no value,
// so a caller must test the result before using it.
TEST(IspCommandTest, LockValueClearsTheLevelsLowBits)
{
    const std::uint8_t expected[] = {0x3F, 0x3E, 0x3C, 0x38, 0x30, 0x20, 0x00};
    for (int level = 0; level <= 6; ++level) {
        EXPECT_EQ(IspCommand::LockValue(level), expected[level]) << "level " << level;
    }
    EXPECT_FALSE(IspCommand::LockValue(-1));
    EXPECT_FALSE(IspCommand::LockValue(7));
}

// A total of 0 counts as finished, and more done than the total stays at 1000: 300 of 240 would be
// 1250.
TEST(IspCommandTest, ProgressNeverDividesByZero)
{
    EXPECT_EQ(IspCommand::Thousandths(0, 0), 1000);
    EXPECT_EQ(IspCommand::Thousandths(1, 0), 1000);
    EXPECT_EQ(IspCommand::Thousandths(120, 240), 500);
    EXPECT_EQ(IspCommand::Thousandths(300, 240), 1000);
}

// The loop runs to kIspDeviceCount, so a device added to the list needs its name here at the same
// place. Lookup by name ignores case and gives -1 for an unknown name.
TEST(IspCommandTest, DeviceListOrderIsTheWireIndex)
{
    const char* names[] = {"ZENVA1.1",  "ZENVA2.0",    "ZENVA2.1",
                           "FELDAR1.0", "MANTIVEX1.0", "ORDA1.0"};
    for (int i = 0; i < kIspDeviceCount; ++i) {
        EXPECT_EQ(IspDeviceIndexOfName(QString::fromLatin1(names[i])), i);
        EXPECT_EQ(IspDeviceProfile(i).index, i);
    }
    EXPECT_EQ(IspDeviceIndexOfName("zenva2.0"), 1);
    EXPECT_EQ(IspDeviceIndexOfName("ZENVA3"), -1);
}

struct CReplyRow {
    const char* name;
    QByteArray text;
    int code;
};

// Hex digits are read from the second character on until something else comes: $8#OK gives 8, and
// +$02#OK gives 0 because its second character is $. A code of 0 can thus also mean an empty or
// damaged reply.
TEST(IspReplyTest, CodeIsReadAsTheProgramsAlwaysHave)
{
    const CReplyRow rows[] = {
        {"plain", "$83#OK", 0x83},
        {"lower case", "$8a#OK", 0x8A},
        {"with data", "$89,3F#OK", 0x89},
        {"stops at non-hex", "$8#OK", 0x08},
        {"nothing hex", "$#OK", 0x00},
        {"short", "$", 0x00},
        {"empty", "", 0x00},
        {"leading acknowledgement", "+$02#OK", 0x00},
    };
    for (const CReplyRow& row : rows) {
        EXPECT_EQ(CIspReply(row.text).Code(), row.code) << row.name;
    }
}

TEST(IspReplyTest, ValuesFollowTheSeparator)
{
    QByteArray text = "$84,";
    for (int k = 0; k < 16; ++k) {
        text += QByteArray::number(0xF0 + k, 16).toUpper();
    }
    text += "#OK";
    const CIspReply reply(text);
    // Values start at offset 4 with two digits each and nothing between them, so value 15 lies at
    // 4 + 2 * 15 = 34.
    EXPECT_EQ(text.mid(34, 2), "FF");
    EXPECT_EQ(reply.Value(15), 0xFF);
    EXPECT_EQ(reply.Value(0), 0xF0);
    EXPECT_TRUE(reply.HasValues(16));
    EXPECT_FALSE(reply.HasValues(15));  // a value more than asked for
    EXPECT_FALSE(reply.HasValues(17));  // cut short
}

TEST(IspReplyTest, StrictValuesRefuseDamagedReplies)
{
    const std::pair<const char*, QByteArray> rows[] = {
        {"no hash", "$87,FFFFOK"},
        {"non-hex value", "$87,FFGF#OK"},
        {"cut", "$87,FF"},
        {"junk before hash", "$87,FFFF #OK"},
    };
    for (const auto& [name, text] : rows) {
        EXPECT_FALSE(CIspReply(text).HasValues(2)) << name;
    }
    // The counterpart, a sound reply in mixed case, shows that the refusals above come from the
    // damage.
    EXPECT_TRUE(CIspReply("$87,FFff#OK").HasValues(2));
}

}  // namespace
