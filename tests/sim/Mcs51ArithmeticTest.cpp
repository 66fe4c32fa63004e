// Arithmetic instructions and their flags; expected values worked out from the instruction set
// definitions (several rows are the datasheet's own examples).

#include "CoreTestSupport.h"

using namespace Sim;

namespace {

// One row is one instruction: A, the immediate operand and the old carry go in, and A with three
// flags comes out. CY is the carry or borrow of bit 7, AC that of bit 3, and OV tells that the
// signed result does not fit in -128 to 127. For 7Fh + 01h = 80h that is AC and OV without CY.
struct CFlagCase {
    const char* name;
    uint8_t opcode;  // ADD/ADDC/SUBB A,#data
    uint8_t a, operand;
    // ADD has to ignore this: AddZero starts with carry set and still expects 0. ADDC adds it, and
    // SUBB takes it off as a borrow.
    bool carryIn;
    uint8_t result;
    bool cy, ac, ov;
};

class CAddSubbTest : public CCoreTest, public ::testing::WithParamInterface<CFlagCase> {};

TEST_P(CAddSubbTest, SetsResultAndFlags)
{
    const CFlagCase& c = GetParam();
    Load({c.opcode, c.operand});
    SetSfr(Sfr::kAcc, c.a);
    // Writes the whole PSW, so AC and OV start at 0 and a row that expects one of them set can get
    // it only from the instruction.
    SetSfr(Sfr::kPsw, c.carryIn ? Sfr::kCy : 0);
    Run(1);
    EXPECT_EQ(A(), c.result);
    EXPECT_EQ(Cy(), c.cy);
    EXPECT_EQ(Ac(), c.ac);
    EXPECT_EQ(Ov(), c.ov);
}

// C3h + AAh is 16Dh: A keeps 6Dh and CY is set; 3 + Ah does not leave the low nibble, so AC is
// clear; two negative operands gave a positive byte, so OV is set. In SubbBorrowInUnderflow, 05h -
// 05h - 1 borrows through both nibbles, yet -1 fits a signed byte, so OV stays clear. The row
// names become test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Flags, CAddSubbTest,
    ::testing::Values(
        CFlagCase{"AddZero", 0x24, 0x00, 0x00, true, 0x00, false, false, false},
        CFlagCase{"AddNibbleCarry", 0x24, 0x0F, 0x01, false, 0x10, false, true, false},
        CFlagCase{"AddPositiveOverflow", 0x24, 0x7F, 0x01, false, 0x80, false, true, true},
        CFlagCase{"AddNegativeOverflow", 0x24, 0x80, 0x80, false, 0x00, true, false, true},
        CFlagCase{"AddCarryNoOverflow", 0x24, 0xFF, 0x01, false, 0x00, true, true, false},
        CFlagCase{"AddMinus64Twice", 0x24, 0xC0, 0xC0, false, 0x80, true, false, false},
        CFlagCase{"AddDatasheetExample", 0x24, 0xC3, 0xAA, true, 0x6D, true, false, true},
        CFlagCase{"AddcDatasheetExample", 0x34, 0xC3, 0xAA, true, 0x6E, true, false, true},
        CFlagCase{"AddcCarryMakesOverflow", 0x34, 0x7F, 0x00, true, 0x80, false, true, true},
        CFlagCase{"AddcCarryIntoNibble", 0x34, 0x0E, 0x01, true, 0x10, false, true, false},
        CFlagCase{"AddcMinusOnes", 0x34, 0xFF, 0xFF, true, 0xFF, true, true, false},
        CFlagCase{"SubbBorrow", 0x94, 0x00, 0x01, false, 0xFF, true, true, false},
        CFlagCase{"SubbNegativeOverflow", 0x94, 0x80, 0x01, false, 0x7F, false, true, true},
        CFlagCase{"SubbMinusMinusOne", 0x94, 0x7F, 0xFF, false, 0x80, true, false, true},
        CFlagCase{"SubbNibbleBorrow", 0x94, 0x10, 0x01, false, 0x0F, false, true, false},
        CFlagCase{"SubbBorrowInOnly", 0x94, 0x50, 0x20, true, 0x2F, false, true, false},
        CFlagCase{"SubbBorrowInUnderflow", 0x94, 0x05, 0x05, true, 0xFF, true, true, false},
        CFlagCase{"SubbDatasheetExample", 0x94, 0xC9, 0x54, true, 0x74, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ADD through each form of its source operand, with register bank 1 selected.
TEST_F(CCoreTest, AddReadsEverySourceForm)
{
    struct CForm {
        std::vector<uint8_t> code;
    };
    // Each form has to deliver 21h, so one expected sum, 10h + 21h = 31h, serves them all.
    const CForm forms[] = {
        {{0x24, 0x21}},                      // #data
        {{0x25, 0x40}},                      // direct
        {{0x26}},       {{0x27}},            // @R0, @R1
        {{0x28}},       {{0x2B}}, {{0x2F}},  // R0, R3, R7
    };
    for (const CForm& form : forms) {
        // Brings PC back to 0 after the previous form. RAM survives a reset, so the cells are
        // written again on each pass.
        m_core->Reset();
        Load(form.code);
        // Sets RS0, which puts R0 to R7 at 08h to 0Fh: R3 is 0Bh and R7 is 0Fh. Cells 00h to 07h
        // are never written here, so a core that ignored the bank would not find the operand
        // there.
        SetSfr(Sfr::kPsw, 0x08);
        SetSfr(Sfr::kAcc, 0x10);
        SetIram(0x40, 0x21);
        SetIram(0x08, 0x41);  // R0 -> 0x41 (and holds itself as the R0 operand below)
        SetIram(0x09, 0x42);  // R1 -> 0x42
        SetIram(0x41, 0x21);
        SetIram(0x42, 0x21);
        SetIram(0x0B, 0x21);
        SetIram(0x0F, 0x21);
        // ADD A,R0 takes the register itself as operand. With the pointer 41h left in it the sum
        // would be 51h.
        if (form.code[0] == 0x28) {
            SetIram(0x08, 0x21);
        }
        Run(1);
        EXPECT_EQ(A(), 0x31) << "opcode " << int(form.code[0]);
    }
}

struct CDaCase {
    const char* name;
    uint8_t add;  // ADD or ADDC A,#data
    uint8_t a, operand;
    bool carryIn;
    // A after DA, not after the addition: 49h + 38h gives 81h with AC set, and DA adds 6 to reach
    // 87h.
    uint8_t result;
    bool cy;
};

class CDecimalAdjustTest : public CCoreTest, public ::testing::WithParamInterface<CDaCase> {};

TEST_P(CDecimalAdjustTest, AdjustsTheSum)
{
    const CDaCase& c = GetParam();
    // D4h is DA A. It follows the addition directly because it works from the CY and AC that the
    // addition leaves, not from A alone.
    Load({c.add, c.operand, 0xD4});
    SetSfr(Sfr::kAcc, c.a);
    SetSfr(Sfr::kPsw, c.carryIn ? Sfr::kCy : 0);
    Run(2);
    EXPECT_EQ(A(), c.result);
    // DA can set CY but does not clear it: 90h + 90h leaves 20h with CY, adding 60h gives 80h
    // without a new carry, and CY stays set.
    EXPECT_EQ(Cy(), c.cy);
}

// LowAdjustCarriesOutOfByte needs a carry between the two steps: 99h + 61h is FAh, adding 6 wraps
// to 00h and sets CY, and that carry calls for the 60h of the result. In AuxCarryOnly the sum is
// 11h, whose low digit looks valid, so AC alone asks for the 6.
INSTANTIATE_TEST_SUITE_P(
    AfterAddition, CDecimalAdjustTest,
    ::testing::Values(CDaCase{"LowNibbleCarry", 0x24, 0x49, 0x38, false, 0x87, false},
                      CDaCase{"BothNibbles", 0x24, 0x99, 0x99, false, 0x98, true},
                      CDaCase{"HighNibbleOnly", 0x24, 0x50, 0x50, false, 0x00, true},
                      CDaCase{"AuxCarryOnly", 0x24, 0x09, 0x08, false, 0x17, false},
                      CDaCase{"DatasheetAddc", 0x34, 0x56, 0x67, true, 0x24, true},
                      CDaCase{"HighAdjustCarries", 0x24, 0x01, 0x99, false, 0x00, true},
                      CDaCase{"LowAdjustCarriesOutOfByte", 0x24, 0x99, 0x61, false, 0x60, true},
                      CDaCase{"CarryFromAddKept", 0x24, 0x90, 0x90, false, 0x80, true},
                      CDaCase{"NothingToAdjust", 0x24, 0x12, 0x34, false, 0x46, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct CMulDivCase {
    const char* name;
    uint8_t opcode;  // MUL AB or DIV AB
    uint8_t a, b;
    // MUL leaves the low byte of the product in A and the high byte in B: 50h * A0h = 3200h gives
    // 00h and 32h. DIV leaves the quotient in A and the remainder in B: 251 / 18 is 13, remainder
    // 17.
    uint8_t resultA, resultB;
    bool ov;
};

class CMulDivTest : public CCoreTest, public ::testing::WithParamInterface<CMulDivCase> {};

TEST_P(CMulDivTest, SetsAandBandClearsCarry)
{
    const CMulDivCase& c = GetParam();
    Load({c.opcode});
    SetSfr(Sfr::kAcc, c.a);
    SetSfr(Sfr::kB, c.b);
    // CY starts set and OV starts as the opposite of what the row expects, so the instruction has
    // to write both to pass.
    SetSfr(Sfr::kPsw, Sfr::kCy | (c.ov ? 0 : Sfr::kOv));
    Run(1);
    EXPECT_EQ(A(), c.resultA);
    EXPECT_EQ(Sfr(Sfr::kB), c.resultB);
    EXPECT_EQ(Ov(), c.ov);
    EXPECT_FALSE(Cy());
    EXPECT_EQ(m_core->Cycles(), 4u);
}

// MUL sets OV when the product exceeds FFh, DIV when the divisor is 0. The instruction set leaves
// A and B undefined after a division by zero; the last row holds this core to keeping both.
INSTANTIATE_TEST_SUITE_P(
    Flags, CMulDivTest,
    ::testing::Values(CMulDivCase{"MulDatasheet", 0xA4, 0x50, 0xA0, 0x00, 0x32, true},
                      CMulDivCase{"MulFitsInA", 0xA4, 0x0F, 0x10, 0xF0, 0x00, false},
                      CMulDivCase{"MulLargest", 0xA4, 0xFF, 0xFF, 0x01, 0xFE, true},
                      CMulDivCase{"MulByZero", 0xA4, 0x00, 0xFF, 0x00, 0x00, false},
                      CMulDivCase{"DivDatasheet", 0x84, 0xFB, 0x12, 0x0D, 0x11, false},
                      CMulDivCase{"DivSmallerDividend", 0x84, 0x05, 0x09, 0x00, 0x05, false},
                      CMulDivCase{"DivByOne", 0x84, 0xFF, 0x01, 0xFF, 0x00, false},
                      CMulDivCase{"DivByZeroKeepsOperands", 0x84, 0x07, 0x00, 0x07, 0x00, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CCoreTest, IncrementsAndDecrementsWrapWithoutFlags)
{
    // INC A; DEC 30h; INC @R0; DEC R1; INC DPTR; INC DPTR
    Load({0x04, 0x15, 0x30, 0x06, 0x19, 0xA3, 0xA3});
    SetSfr(Sfr::kAcc, 0xFF);
    SetIram(0x30, 0x00);
    SetIram(0x00, 0x31);
    SetIram(0x31, 0xFF);
    SetIram(0x01, 0x00);
    SetSfr(Sfr::kDpl, 0xFF);
    SetSfr(Sfr::kDph, 0xFF);
    // Stops after the first INC DPTR, to see FFFFh wrap to 0000h through both bytes. The sixth
    // instruction then has to change DPL alone.
    Run(5);
    EXPECT_EQ(A(), 0x00);
    EXPECT_EQ(Iram(0x30), 0xFF);
    EXPECT_EQ(Iram(0x31), 0x00);
    EXPECT_EQ(Iram(0x01), 0xFF);
    EXPECT_EQ(Sfr(Sfr::kDpl), 0x00);
    EXPECT_EQ(Sfr(Sfr::kDph), 0x00);
    // P is masked out because it follows A; the other PSW bits have to be untouched by the wraps.
    EXPECT_EQ(Psw() & ~Sfr::kParity, 0);
    Run(1);
    EXPECT_EQ(Sfr(Sfr::kDpl), 0x01);
}

// The parity bit follows A whenever PSW is read, also by the program itself.
TEST_F(CCoreTest, ParityFollowsAccumulator)
{
    // MOV A,#07h; MOV R0,PSW; MOV A,#03h; MOV R1,PSW; MOV PSW,#01h (P is read-only)
    Load({0x74, 0x07, 0xA8, 0xD0, 0x74, 0x03, 0xA9, 0xD0, 0x75, 0xD0, 0x01});
    // 07h has three bits set, so P is 1; 03h has two, so P is 0. The last move writes 1 into P
    // while A is still 03h, and P has to read 0.
    Run(5);
    EXPECT_EQ(Iram(0x00) & 1, 1);
    EXPECT_EQ(Iram(0x01) & 1, 0);
    EXPECT_EQ(Psw() & 1, 0);
}

}  // namespace
