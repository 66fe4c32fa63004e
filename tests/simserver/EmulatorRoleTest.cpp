/*
 * Drives a simulated session in process with the emulator's wire commands and compares the replies
 * as exact text: breakpoints, running and stopping, memory, registers, downloads and the choice of
 * ROM. Requests travel as "+$payload#checksum"; the stop that ends a free run arrives later, by
 * itself, and is fetched with NextReply. The fixture tests begin with a small counting loop in the
 * emulator ROM, while the others build their own harness. A harness keeps code, breakpoints and
 * registers between commands, so the order of requests within a test matters.
 */
#include "SimServerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

using SimTest::CWireHarness;
using SimTest::Frame;

namespace {

// The two digits after '#' are the payload's byte sum modulo 256, without the '$': 4F + 4B = 9A
// for "OK", and 54 + 30 + 30 = B4 for "T00".
const std::string kOk = "+$OK#9A";
const std::string kStop = "+$T00#B4";

// 0000: MOV 30h,#0      75 30 00
// 0003: INC 30h         05 30
// 0005: MOV DPTR,#0100h 90 01 00
// 0008: MOV A,30h       E5 30
// 000A: MOVX @DPTR,A    F0
// 000B: SJMP 0003h      80 F6
const std::vector<uint8_t> kLoop = {0x75, 0x30, 0x00, 0x05, 0x30, 0x90, 0x01,
                                    0x00, 0xE5, 0x30, 0xF0, 0x80, 0xF6};

// GoogleTest builds a new fixture object for each test, so no breakpoint, memory change or
// register value carries over into the next one.
class Emulator : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // loop being loaded and the emulator ROM being selected.
        ASSERT_EQ(wire.Ask(SimTest::DownloadStream('C', {{0x0000, kLoop}})), kOk);
        ASSERT_EQ(wire.Ask(Frame("hROM,00")), kOk);
    }

    // Runs with c or I and waits for the unprompted stop reply.
    void RunToStop(const std::string& command)
    {
        // One run gives two replies: OK at once for the command, then the stop. An ASSERT leaves
        // just this helper, so after a failure the calling test still goes on to its own checks.
        ASSERT_EQ(wire.Ask(Frame(command)), kOk);
        ASSERT_EQ(wire.NextReply(5000), kStop);
    }

    CWireHarness wire;
};

TEST_F(Emulator, CodeBreakpointStopsResetAndRun)
{
    // A code breakpoint stops before its instruction is executed: from reset, 0000, 0003 and 0005
    // have run, so 30h holds 1 and the MOV at 0008 is still to come.
    ASSERT_EQ(wire.Ask(Frame("Z0,0008")), kOk);
    RunToStop("I");
    EXPECT_EQ(wire.Ask(Frame("pc")), Frame("0008"));
    EXPECT_EQ(wire.Ask(Frame("mI,0030,0001")), Frame("01"));
    // Continue from the breakpoint goes once round the loop.
    RunToStop("c");
    // The second pass first stored the old value, 01, at 0100h, then INC made 30h 02 before 0008
    // was met again. A continue must get past a breakpoint at the current pc, or 30h would still
    // read 01.
    EXPECT_EQ(wire.Ask(Frame("mI,0030,0001")), Frame("02"));
    EXPECT_EQ(wire.Ask(Frame("mX,0100,0001")), Frame("01"));
    // Cleared, the breakpoint no longer stops; step goes one instruction.
    ASSERT_EQ(wire.Ask(Frame("z0,0008")), kOk);
    // For a step the stop reply is the direct answer, with no OK before it. MOV A,30h is two bytes
    // long, so the pc moves from 0008 to 000A.
    EXPECT_EQ(wire.Ask(Frame("s")), kStop);
    EXPECT_EQ(wire.Ask(Frame("pc")), Frame("000A"));
}

TEST_F(Emulator, DataBreakpointsStopAfterTheAccess)
{
    ASSERT_EQ(wire.Ask(Frame("Z1X,0100")), kOk);
    RunToStop("I");
    // The MOVX at 000A has completed, so the pc already names the instruction after it.
    EXPECT_EQ(wire.Ask(Frame("pc")), Frame("000B"));
    ASSERT_EQ(wire.Ask(Frame("z1X,0100")), kOk);
    ASSERT_EQ(wire.Ask(Frame("Z1I,0030")), kOk);
    RunToStop("c");
    // From 000B the SJMP leads to INC 30h at 0003, which touches the watched byte; the run ends
    // behind it, at 0005.
    EXPECT_EQ(wire.Ask(Frame("pc")), Frame("0005"));
    // A breakpoint on internal data at 0100h is refused as malformed, whereas mI and MI wrap such
    // an address round.
    EXPECT_EQ(wire.Ask(Frame("Z1I,0100")), Frame("E02"));
}

TEST_F(Emulator, WhileRunningOnlyStopIsAccepted)
{
    // No breakpoint is set and the loop has no end, so the target is still running when the next
    // requests arrive. The refusals must not halt it.
    ASSERT_EQ(wire.Ask(Frame("I")), kOk);
    EXPECT_EQ(wire.Ask(Frame("pc")), Frame("E03"));
    EXPECT_EQ(wire.Ask(Frame("g")), Frame("E03"));
    EXPECT_EQ(wire.Ask(SimTest::DownloadStream('C', {{0x0000, {0x00}}})), Frame("E03"));
    EXPECT_EQ(wire.Ask(Frame("k"), 5000), kStop);
    // The stop reply above was the answer to `k`; the quiet that follows shows that the end of the
    // run is not reported a second time.
    EXPECT_EQ(wire.NextReply(100), std::nullopt);
    // Stopped, `k` (the IDE's Quit) still answers.
    EXPECT_EQ(wire.Ask(Frame("k")), kStop);
    auto pc = wire.Ask(Frame("pc"));
    ASSERT_TRUE(pc);
    // Where the loop was caught depends on timing, so the length alone is checked: two characters
    // for "+$", four hex digits, '#' and two checksum digits.
    EXPECT_EQ(pc->size(), 9u);
}

TEST_F(Emulator, MemoryWritesAndReadsInEverySpace)
{
    EXPECT_EQ(wire.Ask(Frame("MI,0040,0003:0A0B0C")), kOk);
    EXPECT_EQ(wire.Ask(Frame("mI,0040,0003")), Frame("0A0B0C"));
    // The memory window's one-byte writes come in lower case.
    EXPECT_EQ(wire.Ask(Frame("MX,0100,0001:ab")), kOk);
    // The read starts one byte below the write, which also shows that the neighbour kept its 00.
    EXPECT_EQ(wire.Ask(Frame("mX,00FF,0002")), Frame("00AB"));
    EXPECT_EQ(wire.Ask(Frame("MC,0020,0002:1234")), kOk);
    EXPECT_EQ(wire.Ask(Frame("mC,0000,0003")), Frame("753000"));
    EXPECT_EQ(wire.Ask(Frame("mC,0020,0002")), Frame("1234"));
    // Internal data is 256 bytes: an address past it wraps.
    EXPECT_EQ(wire.Ask(Frame("MI,00FF,0002:5566")), kOk);
    // 55 went to FFh and 66 wrapped to 00h. The read address 01FFh is reduced to FFh and then
    // comes round in the same way.
    EXPECT_EQ(wire.Ask(Frame("mI,01FF,0002")), Frame("5566"));
}

TEST_F(Emulator, RegisterWritesAndTheRegisterList)
{
    // P takes a hex address and a value: D0 is PSW and 81 is SP, while 00 and 01 set the high and
    // low half of the pc.
    EXPECT_EQ(wire.Ask(Frame("PD0=18")), kOk);
    EXPECT_EQ(wire.Ask(Frame("P81=60")), kOk);
    EXPECT_EQ(wire.Ask(Frame("P00=12")), kOk);
    EXPECT_EQ(wire.Ask(Frame("P01=34")), kOk);
    EXPECT_EQ(wire.Ask(Frame("pc")), Frame("1234"));
    auto g = wire.Ask(Frame("g"));
    ASSERT_TRUE(g);
    // List A of the default device: 54 values; SP second, PSW 35th, PC_HIGH and PC_LOW last.
    std::string values = g->substr(2, g->size() - 5);
    // Values are two hex digits with no separator, so value i starts at 2 * i. The substr above
    // took off "+$" in front and '#' with two digits behind, five characters in all.
    ASSERT_EQ(values.size(), 54u * 2);
    EXPECT_EQ(values.substr(2, 2), "60");
    EXPECT_EQ(values.substr(34 * 2, 2), "18");
    EXPECT_EQ(values.substr(52 * 2), "1234");
    // The checksum was cut off with the frame, so framing the values anew is what verifies it.
    EXPECT_EQ(*g, Frame(values));
}

// Code that first reaches its end, an SJMP to itself, after exactly n instructions: three
// nested DJNZ loops, then NOPs.
struct CTimedProgram {
    std::vector<uint8_t> code;
    // Address of the closing SJMP, which equals the number of code bytes in front of it.
    uint16_t end = 0;
};

// The loops use up most of a large n and NOPs supply the exact remainder. n must be at least 6,
// the cost of one pass through all three loops, because n - looped is unsigned.
CTimedProgram ReachEndAfter(uint64_t n)
{
    uint8_t outer = 1, middle = 1, inner = 1;
    // A million NOPs would not fit into 64K of code. One outer pass costs 2 + 250 * 250 = 62502
    // instructions, so for n = 1000000 outer becomes 999999 / 62502 = 15.
    if (n > 70000) {
        middle = 250;
        inner = 248;
        outer = uint8_t((n - 1) / (2 + middle * (inner + 2)));
    }
    // A middle pass is MOV R5, inner times DJNZ R5 and one DJNZ R6; an outer pass adds MOV R6 and
    // DJNZ R7; the leading 1 is MOV R7. With outer at 15 this gives 937531.
    const uint64_t looped = 1 + outer * (2 + middle * (inner + 2));
    CTimedProgram program;
    program.code = {0x7F, outer,   // MOV R7,#outer
                    0x7E, middle,  // MOV R6,#middle
                    0x7D, inner,   // MOV R5,#inner
                    0xDD, 0xFE,    // DJNZ R5,$
                    0xDE, 0xFA,    // DJNZ R6,0004
                    0xDF, 0xF6};   // DJNZ R7,0002
    // For n = 1000 the loops take 6 instructions, so 994 NOPs follow the 12 bytes and end is 1006,
    // 03EEh. For a million, 62469 NOPs put it at F411h.
    program.code.resize(program.code.size() + (n - looped), 0x00);
    program.end = uint16_t(program.code.size());
    program.code.insert(program.code.end(), {0x80, 0xFE});
    return program;
}

struct CSliceCase {
    const char* name;
    uint64_t instructions;
};

void PrintTo(const CSliceCase& row, std::ostream* os)
{
    *os << row.name;
}

class BreakpointOnSliceBoundary : public testing::TestWithParam<CSliceCase> {};

// The target runs in slices of 1000 instructions; a breakpoint met where a slice begins must
// stop it like any other.
TEST_P(BreakpointOnSliceBoundary, StopsTheRun)
{
    const CTimedProgram program = ReachEndAfter(GetParam().instructions);
    CWireHarness wire;
    Sim::CEmulatorRole& emulator = wire.Session().Emulator();
    emulator.Runner().SetClockHz(0);
    emulator.Core().LoadCode(Sim::ECodeMemory::EmulatorRom, 0, program.code);
    char address[5];
    std::snprintf(address, sizeof address, "%4.4X", program.end);
    ASSERT_EQ(wire.Ask(Frame("hROM,00")), kOk);
    ASSERT_EQ(wire.Ask(Frame(std::string("Z0,") + address)), kOk);
    ASSERT_EQ(wire.Ask(Frame("I")), kOk);
    ASSERT_EQ(wire.NextReply(5000), kStop);
    EXPECT_EQ(wire.Ask(Frame("pc")), Frame(address));
    // The SJMP returns to its own address, so a breakpoint noticed too late would still show the
    // right pc. The instruction count is what proves that the run stopped before the SJMP was
    // executed.
    EXPECT_EQ(emulator.Core().Instructions(), GetParam().instructions);
}

INSTANTIATE_TEST_SUITE_P(Slices, BreakpointOnSliceBoundary,
                         testing::Values(CSliceCase{"FirstBoundary", 1000},
                                         CSliceCase{"SecondBoundary", 2000},
                                         CSliceCase{"MillionthInstruction", 1000000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CListCase {
    // The row's name in test output, not a dump of its bytes.
    friend void PrintTo(const CListCase& c, std::ostream* os) { *os << c.device; }
    const char* device;
    size_t count;
};

class RegisterList : public testing::TestWithParam<CListCase> {};

TEST_P(RegisterList, HasTheDevicesLengthAndZerosForNamesWithoutAddress)
{
    Sim::CSessionConfig config = CWireHarness::FastConfig();
    config.device = *Sim::FindDevice(GetParam().device);
    CWireHarness wire(config);
    // P00 and P01 set the pc to ABCD, which is easy to recognise at the end of a list of whatever
    // length.
    ASSERT_EQ(wire.Ask(Frame("P00=AB")), kOk);
    ASSERT_EQ(wire.Ask(Frame("P01=CD")), kOk);
    auto g = wire.Ask(Frame("g"));
    ASSERT_TRUE(g);
    std::string values = g->substr(2, g->size() - 5);
    ASSERT_EQ(values.size(), GetParam().count * 2);
    EXPECT_EQ(values.substr(values.size() - 4), "ABCD");
    EXPECT_EQ(values.substr(2, 2), "07");  // SP after reset
    if (GetParam().count == 74) {
        // List D: RFCON (12th) and the SWI_ group (35th-38th) have no address.
        EXPECT_EQ(values.substr(11 * 2, 2), "00");
        EXPECT_EQ(values.substr(34 * 2, 8), "00000000");
    }
}

// The device strings hold blanks, dashes and dots, which GoogleTest does not accept in test names,
// so RowName supplies the names.
INSTANTIATE_TEST_SUITE_P(Devices, RegisterList,
                         testing::Values(CListCase{"-G DO80Z520", 54}, CListCase{"-G VO80Z510", 45},
                                         CListCase{"-G DI80V590I", 111}, CListCase{"ORDA", 74},
                                         CListCase{"ZENVA1.1", 74}),
                         [](const auto& info) { return SimTest::RowName(info.param.device); });

struct CReplyCase {
    // The row's name in test output, not a dump of its bytes.
    friend void PrintTo(const CReplyCase& c, std::ostream* os) { *os << c.payload; }
    std::string payload;
    std::string reply;
};

class EmulatorReplies : public testing::TestWithParam<CReplyCase> {};

TEST_P(EmulatorReplies, AnswerEachCommand)
{
    CWireHarness wire;
    EXPECT_EQ(wire.Ask(Frame(GetParam().payload)), GetParam().reply);
}

// Rows run on a fresh harness, so clearing a breakpoint that was never set still answers OK. Among
// the malformed rows are a count of zero, a count of 03E1h, an address of five digits and fewer
// data bytes than announced.
INSTANTIATE_TEST_SUITE_P(
    Table, EmulatorReplies,
    testing::Values(CReplyCase{"r", "+$OK#9A"}, CReplyCase{"RST", "+$OK#9A"},
                    CReplyCase{"pc", "+$0000#C0"}, CReplyCase{"pS,0100E1C5C7", "+$OK#9A"},
                    CReplyCase{"hROM,00", "+$OK#9A"}, CReplyCase{"hROM,03", "+$OK#9A"},
                    CReplyCase{"hRAM,00", "+$OK#9A"}, CReplyCase{"hRAM,03", "+$OK#9A"},
                    CReplyCase{"hCLK,00", "+$OK#9A"}, CReplyCase{"hCLK,01", "+$OK#9A"},
                    CReplyCase{"hRST,00", "+$OK#9A"}, CReplyCase{"hRST,01", "+$OK#9A"},
                    CReplyCase{"Z0,0101", "+$OK#9A"}, CReplyCase{"z0,0101", "+$OK#9A"},
                    CReplyCase{"Z1I,0030", "+$OK#9A"}, CReplyCase{"z1X,8000", "+$OK#9A"},
                    CReplyCase{"P80=FE", "+$OK#9A"}, CReplyCase{"qC", Frame("QC0000")},
                    CReplyCase{"qOffsets", Frame("Text=0000;Data=0000;Bss=0000")},
                    CReplyCase{"Hg-1", "+$OK#9A"}, CReplyCase{"Hc-1", "+$OK#9A"},
                    CReplyCase{"qp", "+$OK#9A"}, CReplyCase{"qg", "+$OK#9A"},
                    CReplyCase{"~", "+$OK#9A"},
                    // Errors: E01 unknown, E02 malformed.
                    CReplyCase{"", "+$E01#A6"}, CReplyCase{"x", "+$E01#A6"},
                    CReplyCase{"Z2,0000", "+$E01#A6"}, CReplyCase{"pS,0100E1C5", "+$E02#A7"},
                    CReplyCase{"pS,0900E1C5C7", "+$E02#A7"}, CReplyCase{"hROM,01", "+$E02#A7"},
                    CReplyCase{"hCLK,03", "+$E02#A7"}, CReplyCase{"Z0,", "+$E02#A7"},
                    CReplyCase{"Z0,12345", "+$E02#A7"}, CReplyCase{"mI,0000,0000", "+$E02#A7"},
                    CReplyCase{"mI,0000,03E1", "+$E02#A7"}, CReplyCase{"mI,00G0,0001", "+$E02#A7"},
                    CReplyCase{"MI,0000,0002:12", "+$E02#A7"},
                    CReplyCase{"MX,0000,0001", "+$E02#A7"}, CReplyCase{"PFFFFFFFF=01", "+$E02#A7"},
                    CReplyCase{"P05=01", "+$E02#A7"}, CReplyCase{"P80", "+$E02#A7"}),
    [](const auto& info) { return SimTest::RowName(info.param.payload); });

TEST(EmulatorFrames, BadChecksumGetsNoReply)
{
    CWireHarness wire;
    EXPECT_EQ(wire.Ask("+$pc#00", 0), std::nullopt);
    // A download's checksum includes the '$', unlike that of a text frame: 24 + 54 + 43 + 01 + 55
    // = 111, so 11 is right and 12 is not. The initializer list keeps the zero bytes, at which a
    // plain literal would end.
    EXPECT_EQ(wire.Ask("+$TC" + std::string({1, 0, 0, 0, 0x55}) + "#12", 0), std::nullopt);
    EXPECT_EQ(wire.Ask("+$TC" + std::string({1, 0, 0, 0, 0x55}) + "#11"), kOk);
    EXPECT_EQ(wire.Ask(Frame("mC,0000,0001")), Frame("55"));
}

TEST(EmulatorDownload, MonitorCodeDoesNotTouchTheTargetCode)
{
    CWireHarness wire;
    ASSERT_EQ(wire.Ask(SimTest::DownloadStream('C', {{0x0010, {0x11, 0x22}}})), kOk);
    // Both downloads use address 0010h, so a monitor image stored in the target's code would
    // replace 11 22.
    ASSERT_EQ(wire.Ask(SimTest::DownloadStream('D', {{0x0010, {0x33, 0x44}}})), kOk);
    EXPECT_EQ(wire.Ask(Frame("mC,0010,0002")), Frame("1122"));
}

TEST(EmulatorRom, TargetRomIsTheChipsFlash)
{
    CWireHarness wire;
    ASSERT_EQ(wire.Ask(SimTest::DownloadStream('C', {{0x0000, {0x11}}})), kOk);
    ASSERT_EQ(wire.Ask(SimTest::FlashFrame(0x0000, {0x22})), "$83#OK");
    // The emulator ROM is what a new session reads, so the flash byte 22 shows up only after
    // hROM,03.
    EXPECT_EQ(wire.Ask(Frame("mC,0000,0001")), Frame("11"));
    ASSERT_EQ(wire.Ask(Frame("hROM,03")), kOk);
    EXPECT_EQ(wire.Ask(Frame("mC,0000,0002")), Frame("22FF"));
    // A debugger patch of the target ROM is a patch of the chip.
    ASSERT_EQ(wire.Ask(Frame("MC,0001,0001:33")), kOk);
    EXPECT_EQ(wire.Ask("$isp_read_flash,0000,0002#OK"), "$84,2233#OK");
    ASSERT_EQ(wire.Ask("$isp_erase_chip#OK"), "$82#OK");
    EXPECT_EQ(wire.Ask(Frame("mC,0000,0002")), Frame("FFFF"));
}

}  // namespace
