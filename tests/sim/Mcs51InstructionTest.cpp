// Jumps, rotations, exchanges, moves and machine-cycle counts.

#include "CoreTestSupport.h"

using namespace Sim;

namespace {

// CJNE compares its first operand with its second as unsigned bytes and sets CY when the first is
// smaller. Each row fills in only the operands its own form reads and leaves the rest at 0.
struct CCompareCase {
    const char* name;
    std::vector<uint8_t> code;  // a CJNE with rel = +0x10
    uint8_t a, r0Target, r5;
    bool jumps, cy;
};

class CCjneTest : public CCoreTest, public ::testing::WithParamInterface<CCompareCase> {};

TEST_P(CCjneTest, ComparesUnsignedAndJumpsWhenDifferent)
{
    const CCompareCase& c = GetParam();
    Load(c.code);
    SetSfr(Sfr::kAcc, c.a);
    SetIram(0x00, 0x40);  // R0 points at 0x40
    SetIram(0x40, c.r0Target);
    SetIram(0x05, c.r5);
    // The operand of the direct form. A = 80h is above 7Fh unsigned, so CY is clear; a signed
    // comparison would see -128 below 127 and set it.
    SetIram(0x30, 0x7F);
    // CY starts as the opposite of the expected value, so a CJNE that left it alone would fail,
    // also in the rows that do not jump.
    SetSfr(Sfr::kPsw, c.cy ? 0 : Sfr::kCy);
    Run(1);
    // The offset counts from the end of the three-byte instruction: 3 + 10h = 13h.
    EXPECT_EQ(m_core->Pc(), c.jumps ? 0x13 : 0x03);
    EXPECT_EQ(Cy(), c.cy);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CCjneTest,
    ::testing::Values(CCompareCase{"ImmediateBelow", {0xB4, 0x20, 0x10}, 0x10, 0, 0, true, true},
                      CCompareCase{"ImmediateAbove", {0xB4, 0x10, 0x10}, 0x20, 0, 0, true, false},
                      CCompareCase{"ImmediateEqual", {0xB4, 0x20, 0x10}, 0x20, 0, 0, false, false},
                      CCompareCase{"DirectIsUnsigned", {0xB5, 0x30, 0x10}, 0x80, 0, 0, true, false},
                      CCompareCase{"IndirectBelow", {0xB6, 0x41, 0x10}, 0, 0x40, 0, true, true},
                      CCompareCase{"IndirectEqual", {0xB6, 0x40, 0x10}, 0, 0x40, 0, false, false},
                      CCompareCase{"RegisterAbove", {0xBD, 0x00, 0x10}, 0, 0, 0xFF, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// With an offset of 0 a taken and an untaken jump both lead to the next instruction, so the three
// run in a line and the counters carry the result.
TEST_F(CCoreTest, DjnzJumpsUntilZeroAndWrapsFromZero)
{
    // 0: DJNZ R2,+0   2: DJNZ R2,+0   4: DJNZ 30h,+0
    Load({0xDA, 0x00, 0xDA, 0x00, 0xD5, 0x30, 0x00});
    SetIram(0x02, 0x01);
    SetIram(0x30, 0x00);
    Run(1);
    EXPECT_EQ(Iram(0x02), 0x00);
    Run(1);
    EXPECT_EQ(Iram(0x02), 0xFF);  // jumped to 4 anyway: +0 is the next instruction
    Run(1);
    EXPECT_EQ(Iram(0x30), 0xFF);
    // Two cycles each, though the first DJNZ reached zero and did not jump while the other two
    // did.
    EXPECT_EQ(m_core->Cycles(), 6u);
}

TEST_F(CCoreTest, DjnzOnPortCountsTheLatchNotThePins)
{
    Load({0xD5, 0x90, 0x10});  // DJNZ P1,+10h
    m_core->SetPortInput(1, 0x00);
    Run(1);
    // The latch is FFh after reset, so it counts down to FEh. Had the instruction read the pins,
    // 00h would have wrapped to FFh.
    EXPECT_EQ(Sfr(Sfr::kP1), 0xFE);
    EXPECT_EQ(m_core->Pc(), 0x13);
}

struct CRotateCase {
    const char* name;
    uint8_t opcode, a;
    bool carryIn;
    uint8_t result;
    // RL, RR and SWAP do not touch the carry, so in their rows this equals carryIn.
    bool cy;
};

class CRotateTest : public CCoreTest, public ::testing::WithParamInterface<CRotateCase> {};

TEST_P(CRotateTest, Rotates)
{
    const CRotateCase& c = GetParam();
    Load({c.opcode});
    SetSfr(Sfr::kAcc, c.a);
    SetSfr(Sfr::kPsw, c.carryIn ? Sfr::kCy : 0);
    Run(1);
    EXPECT_EQ(A(), c.result);
    EXPECT_EQ(Cy(), c.cy);
}

// RLC and RRC turn nine bits with CY as the ninth: 01h shifted left with CY set is 03h, and the 0
// from bit 7 becomes the new CY. RrKeepsCarry turns 81h into C0h, and CY stays 0 although a 1 went
// round from bit 0 to bit 7.
INSTANTIATE_TEST_SUITE_P(
    Accumulator, CRotateTest,
    ::testing::Values(CRotateCase{"RlcOutOfBit7", 0x33, 0x80, false, 0x00, true},
                      CRotateCase{"RlcIntoBit0", 0x33, 0x01, true, 0x03, false},
                      CRotateCase{"RrcOutOfBit0", 0x13, 0x01, false, 0x00, true},
                      CRotateCase{"RrcIntoBit7", 0x13, 0x80, true, 0xC0, false},
                      CRotateCase{"RlKeepsCarry", 0x23, 0x81, true, 0x03, true},
                      CRotateCase{"RrKeepsCarry", 0x03, 0x81, false, 0xC0, false},
                      CRotateCase{"Swap", 0xC4, 0x5A, false, 0xA5, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CCoreTest, ExchangesWholeBytesAndLowNibbles)
{
    // XCHD A,@R0 (the datasheet example); XCH A,R3; XCH A,30h
    Load({0xD6, 0xCB, 0xC5, 0x30});
    SetIram(0x00, 0x20);
    SetIram(0x20, 0x75);
    SetSfr(Sfr::kAcc, 0x36);
    // XCHD swaps only the low nibbles: 36h and 75h become 35h and 76h.
    Run(1);
    EXPECT_EQ(A(), 0x35);
    EXPECT_EQ(Iram(0x20), 0x76);
    SetIram(0x03, 0x99);
    SetIram(0x30, 0x44);
    // Both exchanges go through A, so the values move along: R3 gets 35h, its old 99h passes
    // through A into 30h, and the 44h from there ends up in A.
    Run(2);
    EXPECT_EQ(Iram(0x03), 0x35);
    EXPECT_EQ(Iram(0x30), 0x99);
    EXPECT_EQ(A(), 0x44);
}

TEST_F(CCoreTest, MovxUsesDptrOrP2WithRi)
{
    // MOVX @DPTR,A; MOVX A,@R1; MOV P2,#12h; MOVX A,@R1; MOVX @R0,A
    Load({0xF0, 0xE3, 0x75, 0xA0, 0x12, 0xE3, 0xF2});
    SetSfr(Sfr::kDph, 0x12);
    SetSfr(Sfr::kDpl, 0x34);
    SetSfr(Sfr::kAcc, 0x5C);
    SetIram(0x01, 0x34);
    SetIram(0x00, 0x01);
    // R1 gives only the low address byte, 34h. A different value at FF34h than at 1234h tells
    // whether the high byte came from P2 or from DPH.
    m_core->WriteXdata(0xFF34, 0xEE);
    Run(1);
    EXPECT_EQ(m_core->ReadXdata(0x1234), 0x5C);
    Run(1);
    EXPECT_EQ(A(), 0xEE);  // P2 is 0xFF after reset
    // After P2 = 12h the read through R1 finds the 5Ch stored at 1234h, and the write through R0
    // goes to 1201h.
    Run(3);
    EXPECT_EQ(A(), 0x5C);
    EXPECT_EQ(m_core->ReadXdata(0x1201), 0x5C);
    EXPECT_EQ(m_core->Cycles(), 2u + 2 + 2 + 2 + 2);
}

TEST_F(CCoreTest, MovcReadsRelativeToPcOrDptr)
{
    // 0: MOVC A,@A+PC  1: MOVC A,@A+DPTR  2: 0x11 0x22 0x33
    Load({0x83, 0x93, 0x11, 0x22, 0x33});
    Load({0xAB}, 0x10FF);
    SetSfr(Sfr::kAcc, 0x02);
    Run(1);
    EXPECT_EQ(A(), 0x22);  // code[1 + 2]
    // A is an unsigned offset: 1000h + FFh = 10FFh, where ABh was loaded. Taken as -1 it would
    // read 0FFFh.
    SetSfr(Sfr::kAcc, 0xFF);
    SetSfr(Sfr::kDph, 0x10);
    Run(1);
    EXPECT_EQ(A(), 0xAB);
}

TEST_F(CCoreTest, JumpsAndCallsReachTheirTargets)
{
    struct CJump {
        const char* name;
        uint16_t at;
        std::vector<uint8_t> code;
        uint16_t target;
    };
    // AJMP and ACALL supply 11 address bits, three of them from the opcode, and keep the upper
    // five of the next instruction's address. At 07FEh that address is 0800h; opcode 21h adds
    // 0100h and the operand 23h, which makes 0923h. The page of the jump itself would give 0123h.
    // ACALL at 0FFEh likewise reaches 1701h.
    const CJump jumps[] = {
        {"LJMP", 0x0000, {0x02, 0x12, 0x34}, 0x1234},
        {"AJMP uses the page of the next instruction", 0x07FE, {0x21, 0x23}, 0x0923},
        {"SJMP backwards", 0x0100, {0x80, 0xFE}, 0x0100},
        {"SJMP forwards", 0x0100, {0x80, 0x7F}, 0x0181},
        {"JMP @A+DPTR", 0x0000, {0x73}, 0x2005},
        {"ACALL", 0x0FFE, {0xF1, 0x01}, 0x1701},
        {"LCALL", 0x0000, {0x12, 0xAB, 0xCD}, 0xABCD},
    };
    for (const CJump& jump : jumps) {
        m_core->Reset();
        Load(jump.code, jump.at);
        m_core->SetPc(jump.at);
        SetSfr(Sfr::kAcc, 0x05);
        SetSfr(Sfr::kDph, 0x20);
        Run(1);
        EXPECT_EQ(m_core->Pc(), jump.target) << jump.name;
    }
}

TEST_F(CCoreTest, CallPushesReturnAddressLowByteFirst)
{
    // 0: LCALL 0100h    0100: RET
    Load({0x12, 0x01, 0x00});
    Load({0x22}, 0x0100);
    Run(1);
    // SP is 07h after reset and is incremented before each byte is stored, so the return address
    // 0003h fills 08h and 09h.
    EXPECT_EQ(Sfr(Sfr::kSp), 0x09);
    EXPECT_EQ(Iram(0x08), 0x03);
    EXPECT_EQ(Iram(0x09), 0x00);
    Run(1);
    EXPECT_EQ(m_core->Pc(), 0x0003);
    EXPECT_EQ(Sfr(Sfr::kSp), 0x07);
}

TEST_F(CCoreTest, PushAndPopOfSpItself)
{
    // PUSH SP pushes the incremented value; POP SP leaves the popped value in SP.
    Load({0xC0, 0x81, 0xD0, 0x81});
    SetSfr(Sfr::kSp, 0x50);
    Run(1);
    EXPECT_EQ(Iram(0x51), 0x51);
    // Changes the stacked byte so that the popped value cannot be confused with the pushed one.
    SetIram(0x51, 0x66);
    Run(1);
    // The decrement of SP has to come before the store. In the other order SP would end at 65h.
    EXPECT_EQ(Sfr(Sfr::kSp), 0x66);
}

// Indirect addressing and the stack reach the upper 128 bytes of RAM; direct addressing of the
// same addresses reaches the SFRs.
TEST_F(CCoreTest, UpperRamIsSeparateFromSfrs)
{
    // MOV R0,#90h; MOV @R0,#12h; MOV 90h,#34h; PUSH ACC (SP 7Fh -> 80h)
    Load({0x78, 0x90, 0x76, 0x12, 0x75, 0x90, 0x34, 0xC0, 0xE0});
    // The push crosses from 7Fh to 80h, the first address where RAM and SFRs differ. It has to
    // reach RAM and leave P0, the SFR at 80h, at its reset value.
    SetSfr(Sfr::kSp, 0x7F);
    SetSfr(Sfr::kAcc, 0xAA);
    Run(4);
    EXPECT_EQ(Iram(0x90), 0x12);
    EXPECT_EQ(Sfr(Sfr::kP1), 0x34);
    EXPECT_EQ(Iram(0x80), 0xAA);
    EXPECT_EQ(Sfr(Sfr::kP0), 0xFF);
}

TEST_F(CCoreTest, MoveDirectToDirectTakesSourceFirst)
{
    // The machine code holds the source address before the destination, the reverse of the
    // assembler's operand order.
    Load({0x85, 0x30, 0x40});  // MOV 40h,30h
    SetIram(0x30, 0x5A);
    Run(1);
    EXPECT_EQ(Iram(0x40), 0x5A);
}

// Machine cycles of representative instructions of each timing class.
TEST_F(CCoreTest, InstructionsTakeTheirMachineCycles)
{
    struct CTiming {
        std::vector<uint8_t> code;
        uint64_t cycles;
    };
    const CTiming timings[] = {
        {{0x00}, 1},
        {{0xE8}, 1},
        {{0x25, 0x30}, 1},
        {{0xF5, 0x30}, 1},
        {{0x78, 0x01}, 1},
        {{0x42, 0x30}, 1},
        {{0xD4}, 1},
        {{0xC5, 0x30}, 1},
        {{0xA2, 0x00}, 1},
        {{0xB2, 0x00}, 1},
        {{0xA8, 0x30}, 2},
        {{0x88, 0x30}, 2},
        {{0x85, 0x30, 0x31}, 2},
        {{0x75, 0x30, 0x01}, 2},
        {{0x43, 0x30, 0x01}, 2},
        {{0x86, 0x30}, 2},
        {{0xA6, 0x30}, 2},
        {{0x90, 0x12, 0x34}, 2},
        {{0xA3}, 2},
        {{0xE0}, 2},
        {{0xF2}, 2},
        {{0x93}, 2},
        {{0x83}, 2},
        {{0xC0, 0x30}, 2},
        {{0xD0, 0x30}, 2},
        {{0x12, 0x00, 0x00}, 2},
        {{0x11, 0x00}, 2},
        {{0x22}, 2},
        {{0x80, 0x00}, 2},
        {{0xB4, 0x00, 0x00}, 2},
        {{0xD8, 0x00}, 2},
        {{0x20, 0x00, 0x00}, 2},
        {{0x82, 0x00}, 2},
        {{0x92, 0x00}, 2},
        {{0x73}, 2},
        {{0xA4}, 4},
        {{0x84}, 4},
    };
    for (const CTiming& timing : timings) {
        // Also sets the cycle counter back to 0, so each row measures its own instruction alone.
        m_core->Reset();
        Load(timing.code);
        // Keeps the bytes that PUSH and the calls store away from the register banks. Where RET or
        // a call leads does not matter, as one instruction runs.
        SetSfr(Sfr::kSp, 0x40);
        Run(1);
        EXPECT_EQ(m_core->Cycles(), timing.cycles) << "opcode " << std::hex << int(timing.code[0]);
    }
}

}  // namespace
