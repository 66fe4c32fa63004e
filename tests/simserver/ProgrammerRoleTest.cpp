/*
 * Exercises the writer side of a session: identifying and switching the chip, erasing, programming
 * and reading flash and EEPROM, the information block with its lock byte, the mask area and the
 * status. Commands are text or binary flash frames, and a reply is "$code#OK", with hex data after
 * the code for successful memory reads. The closing "#OK" belongs to failures as well, so the code
 * alone tells the outcome. A chip keeps its contents between commands on one harness, and several
 * tests build on that order.
 */
#include "SimServerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

using SimTest::CWireHarness;
using SimTest::Frame;

namespace {

// The format may use up to three unsigned conversions; surplus arguments are ignored by snprintf,
// so the defaults do no harm. Text beyond 127 characters would be cut.
std::string Cmd(const char* format, unsigned a = 0, unsigned b = 0, unsigned c = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The device is looked up and dereferenced without a check, so the name must be one that
// FindDevice knows. It has to be in the config before the harness is built.
Sim::CSessionConfig ConfigFor(const char* device)
{
    Sim::CSessionConfig config = CWireHarness::FastConfig();
    config.device = *Sim::FindDevice(device);
    return config;
}

std::string Values(int count, const char* pair)
{
    std::string s;
    for (int i = 0; i < count; ++i) {
        s += pair;
    }
    return s;
}

struct CProfileCase {
    // The row's name in test output, not a dump of its bytes.
    friend void PrintTo(const CProfileCase& c, std::ostream* os) { *os << c.device; }
    const char* device;
    unsigned index;
    // EEPROM addresses carry on where the code ends: with 0x1C00 and 0x400 the EEPROM runs from
    // 1C00 to 1FFF.
    unsigned codeSize;
    unsigned eepromSize;
    unsigned eraseCode;
    unsigned programTime;
    unsigned infoBase;
    unsigned maskStart;
    unsigned maskLength;
};

class WriterProfile : public testing::TestWithParam<CProfileCase> {};

// Each profile as the writer shows it on the wire: device code, erase code, code and EEPROM
// bounds, programming time and information-block place, mask area.
TEST_P(WriterProfile, AnswersWithItsSizesAndCodes)
{
    const CProfileCase& p = GetParam();
    CWireHarness wire(ConfigFor(p.device));
    EXPECT_EQ(wire.Ask("$GD#O@"), Cmd("$%2.2X#OK", 0x80 + p.index));
    EXPECT_EQ(wire.Ask("$isp_erase_chip#OK"), Cmd("$%2.2X#OK", p.eraseCode));
    // The last 16 bytes of code still read as erased, and the first address behind them fails.
    EXPECT_EQ(wire.Ask(Cmd("$isp_read_flash,%4.4x,0010#OK", p.codeSize - 16)),
              "$84," + Values(16, "FF") + "#OK");
    EXPECT_EQ(wire.Ask(Cmd("$isp_read_flash,%4.4x,0001#OK", p.codeSize)), "$FF#OK");
    if (p.eepromSize > 0) {
        EXPECT_EQ(wire.Ask(Cmd("$isp_read_eeprom,%4.4x,0010#OK", p.codeSize + p.eepromSize - 16)),
                  "$87," + Values(16, "FF") + "#OK");
        EXPECT_EQ(wire.Ask(Cmd("$isp_program_eeprom,%4.4x,0001:5a#OK", p.codeSize)), "$86#OK");
    } else {
        // Without EEPROM, as in the first row, programming there is refused with FD, while a read
        // of the same address gives FF.
        EXPECT_EQ(wire.Ask(Cmd("$isp_program_eeprom,%4.4x,0001:5a#OK", p.codeSize)), "$FD#OK");
    }
    // For ZENVA2.0 this sum is 0x10000, which prints as five digits and has to be refused too.
    EXPECT_EQ(wire.Ask(Cmd("$isp_read_eeprom,%4.4x,0001#OK", p.codeSize + p.eepromSize)), "$FF#OK");
    // The block has 16 bytes, so offset 15 is the last one. Writing there leaves the byte at
    // infoBase alone, whose cleared bits would lock the chip for the steps that follow.
    EXPECT_EQ(wire.Ask(Cmd("$isp_write_if,%4.4x,%4.4x,0012#OK", p.programTime, p.infoBase + 15)),
              "$88#OK");
    EXPECT_EQ(wire.Ask(Cmd("$isp_read_if,%4.4x#OK", p.infoBase + 15)), "$89,12#OK");
    // A wrong programming time answers FC even with a good address; the right time with an address
    // behind the block answers FD.
    EXPECT_EQ(wire.Ask(Cmd("$isp_write_if,%4.4x,%4.4x,0012#OK", p.programTime + 1, p.infoBase)),
              "$FC#OK");
    EXPECT_EQ(wire.Ask(Cmd("$isp_write_if,%4.4x,%4.4x,0012#OK", p.programTime, p.infoBase + 16)),
              "$FD#OK");
    EXPECT_EQ(wire.Ask(Cmd("$isp_read_if,%4.4x#OK", p.infoBase + 16)), "$FD#OK");
    EXPECT_EQ(wire.Ask(Cmd("$isp_read_mask,%4.4x#OK", p.maskStart)), "$3C#OK");
    EXPECT_EQ(wire.Ask(Cmd("$isp_read_mask,%4.4x#OK", p.maskStart - 1)), "$FF#OK");
    // For a start of 0x3400 and 3072 bytes the first address past the mask area is 0x4000.
    EXPECT_EQ(wire.Ask(Cmd("$isp_read_mask,%4.4x#OK", p.maskStart + p.maskLength)), "$FF#OK");
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriterProfile,
    testing::Values(CProfileCase{"ZENVA1.1", 0, 0x2000, 0, 0x8A, 0x2710, 0x2000, 0x3400, 3072},
                    CProfileCase{"ZENVA2.0", 1, 0xF800, 0x800, 0x82, 0x00C7, 0x0000, 0xF800, 2048},
                    CProfileCase{"ZENVA2.1", 2, 0x1C00, 0x400, 0x8A, 0x2710, 0x2000, 0x3400, 3072},
                    CProfileCase{"FELDAR1.0", 3, 0x1C00, 0x400, 0x8A, 0x2710, 0x2000, 0x3400, 3072},
                    CProfileCase{"MANTIVEX1.0", 4, 0x1C00, 0x400, 0x8A, 0x2710, 0x2000, 0x3400,
                                 3072},
                    CProfileCase{"ORDA1.0", 5, 0x1C00, 0x400, 0x8A, 0x2710, 0x2000, 0x3400, 3072}),
    [](const auto& info) {
        std::string name = info.param.device;
        // GoogleTest takes no dots in test names, so "ZENVA1.1" becomes "ZENVA11".
        std::erase(name, '.');
        return name;
    });

TEST(WriterFlash, ProgrammingOnlyClearsBitsUntilErased)
{
    CWireHarness wire(ConfigFor("ZENVA2.1"));
    EXPECT_EQ(wire.Ask(SimTest::FlashFrame(0x0100, {0xF0, 0x0F, 0xFF})), "$83#OK");
    EXPECT_EQ(wire.Ask("$isp_read_flash,0100,0003#OK"), "$84,F00FFF#OK");
    EXPECT_EQ(wire.Ask("$isp_program_flash,0100,0003:0ff0a5#OK"), "$83#OK");
    // A cell ends up as the old value AND the new one: F0 & 0F = 00, 0F & F0 = 00, FF & A5 = A5.
    EXPECT_EQ(wire.Ask("$isp_read_flash,0100,0003#OK"), "$84,0000A5#OK");
    EXPECT_EQ(wire.Ask("$isp_erase_chip#OK"), "$8A#OK");
    EXPECT_EQ(wire.Ask("$isp_read_flash,0100,0003#OK"), "$84,FFFFFF#OK");
}

TEST(WriterFlash, FramesReachIntoTheEepromButNotPastIt)
{
    CWireHarness wire(ConfigFor("ZENVA2.1"));
    // The 32 bytes straddle the border at 1C00, 16 on each side. The frame at 1FF0 would end at
    // 200F, beyond the EEPROM's last byte 1FFF, and is refused.
    EXPECT_EQ(wire.Ask(SimTest::FlashFrame(0x1BF0, std::vector<uint8_t>(32, 0x11))), "$83#OK");
    EXPECT_EQ(wire.Ask("$isp_read_eeprom,1c00,0002#OK"), "$87,1111#OK");
    EXPECT_EQ(wire.Ask(SimTest::FlashFrame(0x1FF0, std::vector<uint8_t>(32, 0x11))), "$FD#OK");
    // The writer's ZENVA2.0 frame of 240 bytes at 0x1200.
    CWireHarness big(ConfigFor("ZENVA2.0"));
    EXPECT_EQ(big.Ask(SimTest::FlashFrame(0x1200, std::vector<uint8_t>(240, 0x42))), "$83#OK");
    // 240 bytes from 1200 end at 12EF, so the read catches the last programmed byte and the erased
    // one behind it.
    EXPECT_EQ(big.Ask("$isp_read_flash,12ef,0002#OK"), "$84,42FF#OK");
}

struct CLockCase {
    // The row's name in test output, not a dump of its bytes.
    friend void PrintTo(const CLockCase& c, std::ostream* os)
    {
        *os << "level " << c.level << " value " << c.value;
    }
    unsigned level;
    unsigned value;
};

class WriterLock : public testing::TestWithParam<CLockCase> {};

// Level L clears the L lowest bits of 0x3F; each cleared bit refuses its access with 0xFE
// (E04 for emulation); an erase unlocks.
TEST_P(WriterLock, RefusesWhatTheLevelForbids)
{
    const CLockCase& c = GetParam();
    CWireHarness wire(ConfigFor("ZENVA2.1"));
    EXPECT_EQ(wire.Ask(Cmd("$isp_write_if,2710,2000,%4.4x#OK", c.value)), "$88#OK");
    EXPECT_EQ(wire.Ask("$isp_read_if,2000#OK"), Cmd("$89,%2.2X#OK", c.value));
    // Selecting the target ROM makes emulation use the chip itself, which is what the two emulator
    // checks below need. The selection is accepted at each level tested; the lock shows on access.
    EXPECT_EQ(wire.Ask(Frame("hROM,03")), "+$OK#9A");

    // Here level is the lowest lock level that refuses the command; from there up the refusal is
    // expected.
    auto expect = [&](unsigned level, const std::string& command, const std::string& allowed,
                      const std::string& refused) {
        EXPECT_EQ(wire.Ask(command), c.level >= level ? refused : allowed) << command;
    };
    expect(1, SimTest::FlashFrame(0x0000, {0x12}), "$83#OK", "$FE#OK");
    expect(1, "$isp_program_flash,0001,0001:34#OK", "$83#OK", "$FE#OK");
    // The steps build on each other: at level 0 the frame above stored 12, at level 1 it was
    // refused and the cell is still FF, and from level 2 the read itself is refused.
    expect(2, "$isp_read_flash,0000,0001#OK", c.level >= 1 ? "$84,FF#OK" : "$84,12#OK", "$FE#OK");
    expect(3, "$isp_program_eeprom,1c00,0001:56#OK", "$86#OK", "$FE#OK");
    expect(4, "$isp_read_eeprom,1c00,0001#OK", c.level >= 3 ? "$87,FF#OK" : "$87,56#OK", "$FE#OK");
    // Code address 1C00 is the first EEPROM byte, so emulation sees the 56 stored above unless
    // level 3 or more prevented that write.
    expect(5, Frame("mC,1c00,0001"), c.level >= 3 ? "+$FF#8C" : "+$56#6B", "+$E04#A9");
    expect(5, Frame("s"), "+$T00#B4", "+$E04#A9");

    // The erase works even at the highest level and sets the lock byte back to FF, after which
    // programming and reading succeed again.
    EXPECT_EQ(wire.Ask("$isp_erase_chip#OK"), "$8A#OK");
    EXPECT_EQ(wire.Ask("$isp_read_if,2000#OK"), "$89,FF#OK");
    EXPECT_EQ(wire.Ask(SimTest::FlashFrame(0x0000, {0x12})), "$83#OK");
    EXPECT_EQ(wire.Ask("$isp_read_flash,0000,0001#OK"), "$84,12#OK");
}

INSTANTIATE_TEST_SUITE_P(Levels, WriterLock,
                         testing::Values(CLockCase{0, 0x3F}, CLockCase{1, 0x3E}, CLockCase{2, 0x3C},
                                         CLockCase{3, 0x38}, CLockCase{4, 0x30}, CLockCase{5, 0x20},
                                         CLockCase{6, 0x00}),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

TEST(WriterLockForm, ZenvaTwoZeroLocksAtAddressZeroWithItsTime)
{
    CWireHarness wire(ConfigFor("ZENVA2.0"));
    // Both time and address are wrong for this chip and the answer is FC, so the time is judged
    // first. The value 38 has its three lowest bits clear, which is level 3: flash reads are
    // refused, EEPROM reads are not.
    EXPECT_EQ(wire.Ask("$isp_write_if,2710,2000,0038#OK"), "$FC#OK");
    EXPECT_EQ(wire.Ask("$isp_write_if,00c7,2000,0038#OK"), "$FD#OK");
    EXPECT_EQ(wire.Ask("$isp_write_if,00c7,0000,0038#OK"), "$88#OK");
    EXPECT_EQ(wire.Ask("$isp_read_flash,0000,0001#OK"), "$FE#OK");
    EXPECT_EQ(wire.Ask("$isp_read_eeprom,f800,0001#OK"), "$87,FF#OK");
}

TEST(WriterStatus, StartsInEmulationModeAndSwitches)
{
    CWireHarness wire;
    EXPECT_EQ(wire.Ask("$get_status#OK"), "$03#OK");
    // The refused value must leave the status as it was, which the next query confirms.
    EXPECT_EQ(wire.Ask("+$set_status,0000#OK"), "$FF#OK");
    EXPECT_EQ(wire.Ask("$get_status#OK"), "$03#OK");
    EXPECT_EQ(wire.Ask("$set_status,0002#OK"), "$02#OK");
    EXPECT_EQ(wire.Ask("$get_status#OK"), "$02#OK");

    Sim::CSessionConfig config = CWireHarness::FastConfig();
    config.writerStatus = 0x04;
    CWireHarness other(config);
    EXPECT_EQ(other.Ask("$get_status#OK"), "$04#OK");
}

TEST(WriterDevice, SetDeviceSwitchesToAFreshChipOfThatProfile)
{
    CWireHarness wire(ConfigFor("-G VA80D590O"));
    EXPECT_EQ(wire.Ask("$GD#O@"), "$81#OK");
    EXPECT_EQ(wire.Ask(SimTest::FlashFrame(0x0000, {0x00})), "$83#OK");
    EXPECT_EQ(wire.Ask("$SD,0082#O%"), "$82#OK");
    EXPECT_EQ(wire.Ask("$GD#O@"), "$82#OK");
    EXPECT_EQ(wire.Ask("$isp_read_flash,0000,0001#OK"), "$84,FF#OK");
    // 1C00 lies inside the first chip's code but is the end of the new one's, so the failure shows
    // that the sizes changed along with the device code.
    EXPECT_EQ(wire.Ask("$isp_read_flash,1c00,0001#OK"), "$FF#OK");
    // The profile table ends at index 5, so 86 names no device and the current chip stays
    // selected.
    EXPECT_EQ(wire.Ask("$SD,0086#O%"), "$FF#OK");
    EXPECT_EQ(wire.Ask("$GD#O@"), "$82#OK");
}

TEST(WriterCommands, UnknownAndMalformedCommandsFail)
{
    CWireHarness wire(ConfigFor("ZENVA2.1"));
    // Covers a missing field, counts of zero and 257, a digit that is not hex, too little data, an
    // unexpected extra argument and an empty command.
    for (const char* command :
         {"$GV#O^", "$isp_read_flash,0000#OK", "$isp_read_flash,0000,0000#OK",
          "$isp_read_flash,0000,0101#OK", "$isp_read_flash,00g0,0001#OK",
          "$isp_program_flash,0000,0002:12#OK", "$isp_program_flash,0000,0001#OK",
          "$isp_write_if,2710,2000#OK", "$isp_read_mask#OK", "$get_status,1#OK", "$#OK"}) {
        EXPECT_EQ(wire.Ask(command), "$FF#OK") << command;
    }
    EXPECT_EQ(wire.Ask("$isp_reset#OK"), "$03#OK");
    EXPECT_EQ(wire.Ask("$isp_read_flash,1bff,0001#OK"), "$84,FF#OK");
}

TEST(WriterErase, TakesTheConfiguredTime)
{
    Sim::CSessionConfig config = ConfigFor("ZENVA2.0");
    config.eraseMs = 150;
    CWireHarness wire(config);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wire.Ask("$isp_erase_chip#OK"), "$82#OK");
    // Only a lower bound is checked, so a slow machine cannot make the test fail.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

}  // namespace
