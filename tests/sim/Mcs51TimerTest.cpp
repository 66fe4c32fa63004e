// Timers 0, 1 and 2: counting, overflow, modes, gate and counter inputs.

#include "CoreTestSupport.h"

using namespace Sim;

namespace {

// Code memory is filled with 4096 NOPs from address 0. Run counts instructions, so over this
// program Run(n) moves the timers on by n machine cycles and the expected counts can be worked out
// by hand.
class CTimerTest : public CCoreTest {
protected:
    CTimerTest() { Load(std::vector<uint8_t>(0x1000, 0x00)); }  // NOPs: one cycle each
};

struct CTimer0Case {
    const char* name;
    uint8_t tmod, tcon, tl0, th0, port3;
    unsigned nops;
    // tl0Mask limits which bits of TL0 are compared: in mode 0 only the low five count, so those
    // rows pass 0x1F and leave the upper three unchecked.
    uint8_t tl0Mask, expectTl0, expectTh0, expectFlags;  // flags: TCON & (TF0|TF1)
};

class CTimer0ModeTest : public CTimerTest, public ::testing::WithParamInterface<CTimer0Case> {};

TEST_P(CTimer0ModeTest, CountsMachineCyclesWhenRunning)
{
    const CTimer0Case& c = GetParam();
    // Port 3 carries INT0, whose level the gate rows need before the first cycle; 0xFB pulls only
    // bit 2 low.
    m_core->SetPortInput(3, c.port3);
    SetSfr(Sfr::kTmod, c.tmod);
    SetSfr(Sfr::kTl0, c.tl0);
    SetSfr(Sfr::kTh0, c.th0);
    SetSfr(Sfr::kTcon, c.tcon);
    Run(c.nops);
    EXPECT_EQ(Sfr(Sfr::kTl0) & c.tl0Mask, c.expectTl0);
    EXPECT_EQ(Sfr(Sfr::kTh0), c.expectTh0);
    EXPECT_EQ(Sfr(Sfr::kTcon) & (Sfr::kTf0 | Sfr::kTf1), c.expectFlags);
}

// Mode 1 starts at FFF0h: 15 cycles reach FFFFh and the 16th wraps to 0000h with TF0. Mode 0
// carries out of bit 4, so 1Eh plus 2 leaves TL0 at 0 and wraps TH0. In mode 2, FEh overflows
// after 2 cycles, reloads F0h from TH0, and 5 more give F5h; the next reload comes 16 cycles after
// the first. In mode 3, TH0 runs from F8h through 00h to 08h and reports in TF1, not TF0.
INSTANTIATE_TEST_SUITE_P(
    Modes, CTimer0ModeTest,
    ::testing::Values(
        CTimer0Case{"Mode1BeforeOverflow", 0x01, Sfr::kTr0, 0xF0, 0xFF, 0xFF, 15, 0xFF, 0xFF, 0xFF,
                    0},
        CTimer0Case{"Mode1Overflow", 0x01, Sfr::kTr0, 0xF0, 0xFF, 0xFF, 16, 0xFF, 0x00, 0x00,
                    Sfr::kTf0},
        CTimer0Case{"Mode1Carry", 0x01, Sfr::kTr0, 0xFF, 0x12, 0xFF, 1, 0xFF, 0x00, 0x13, 0},
        CTimer0Case{"Mode0Is13Bits", 0x00, Sfr::kTr0, 0x1E, 0xFF, 0xFF, 2, 0x1F, 0x00, 0x00,
                    Sfr::kTf0},
        CTimer0Case{"Mode0LowFiveBits", 0x00, Sfr::kTr0, 0x1F, 0x10, 0xFF, 1, 0x1F, 0x00, 0x11, 0},
        CTimer0Case{"Mode2Reloads", 0x02, Sfr::kTr0, 0xFE, 0xF0, 0xFF, 7, 0xFF, 0xF5, 0xF0,
                    Sfr::kTf0},
        CTimer0Case{"Mode2ReloadsTwice", 0x02, Sfr::kTr0, 0xFE, 0xF0, 0xFF, 2 + 16 + 3, 0xFF, 0xF3,
                    0xF0, Sfr::kTf0},
        CTimer0Case{"Mode3SplitsIntoTwo", 0x03, Sfr::kTr0 | Sfr::kTr1, 0xF0, 0xF8, 0xFF, 16, 0xFF,
                    0x00, 0x08, Sfr::kTf0 | Sfr::kTf1},
        CTimer0Case{"Mode3HighHalfRunsOnTr1", 0x03, Sfr::kTr1, 0xF0, 0xF8, 0xFF, 16, 0xFF, 0xF0,
                    0x08, Sfr::kTf1},
        CTimer0Case{"Stopped", 0x01, 0, 0xF0, 0xFF, 0xFF, 20, 0xFF, 0xF0, 0xFF, 0},
        CTimer0Case{"GateClosedByInt0Low", 0x09, Sfr::kTr0, 0xF0, 0xFF, 0xFB, 20, 0xFF, 0xF0, 0xFF,
                    0},
        CTimer0Case{"GateOpenByInt0High", 0x09, Sfr::kTr0, 0xF0, 0xFF, 0xFF, 4, 0xFF, 0xF4, 0xFF,
                    0},
        CTimer0Case{"CounterIgnoresCycles", 0x05, Sfr::kTr0, 0xF0, 0xFF, 0xFF, 20, 0xFF, 0xF0, 0xFF,
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CTimerTest, CounterModeCountsFallingEdgesOfT0AndT1)
{
    SetSfr(Sfr::kTmod, 0x55);  // both counters, mode 1
    SetSfr(Sfr::kTcon, Sfr::kTr0 | Sfr::kTr1);
    // Each pass gives both pins one falling edge. No instruction runs in between, so an edge has
    // to register at the port write; sampling once per cycle would miss them.
    for (int i = 0; i < 3; ++i) {
        m_core->SetPortInput(3, uint8_t(~(Sfr::kPinT0 | Sfr::kPinT1)));
        m_core->SetPortInput(3, 0xFF);
    }
    m_core->SetPortInput(3, uint8_t(~Sfr::kPinT0));
    // T0 alone has fallen a fourth time, and these ten cycles must add nothing to either count.
    Run(10);
    EXPECT_EQ(Sfr(Sfr::kTl0), 4);
    EXPECT_EQ(Sfr(Sfr::kTl1), 3);
}

// A program reads a timer as it was when the instruction started; a write is followed by the
// writing instruction's own cycles.
TEST_F(CTimerTest, ProgramSeesTheCountAtTheStartOfEachInstruction)
{
    // NOP; MUL AB; MOV R0,TL0; MOV TL0,#10h; MOV R1,TL0
    Load({0x00, 0xA4, 0xA8, 0x8A, 0x75, 0x8A, 0x10, 0xA9, 0x8A});
    SetSfr(Sfr::kTmod, 0x01);
    SetSfr(Sfr::kTcon, Sfr::kTr0);
    Run(5);
    // NOP and MUL take 1 + 4 cycles, so TL0 is 5 when the third instruction starts.
    EXPECT_EQ(Iram(0x00), 5);
    // The write of 10h is followed by its instruction's own 2 cycles, hence 12h.
    EXPECT_EQ(Iram(0x01), 0x12);
}

TEST_F(CTimerTest, Timer1RunsWithoutFlagWhileTimer0IsInMode3)
{
    SetSfr(Sfr::kTmod, 0x23);  // timer 1 mode 2, timer 0 mode 3; TR1 now belongs to TH0
    SetSfr(Sfr::kTl1, 0xFE);
    SetSfr(Sfr::kTh1, 0xF0);
    // TCON is left without TR1, yet timer 1 counts: FEh overflows after 2 cycles, reloads F0h and
    // reaches F5h. That overflow must not show in TF1, which mode 3 lends to TH0.
    Run(7);
    EXPECT_EQ(Sfr(Sfr::kTl1), 0xF5);
    EXPECT_EQ(Sfr(Sfr::kTcon) & Sfr::kTf1, 0);
}

TEST_F(CTimerTest, Timer2AutoReloadCaptureAndBaudRateModes)
{
    SetSfr(Sfr::kRcap2h, 0xFF);
    SetSfr(Sfr::kRcap2l, 0xF0);
    SetSfr(Sfr::kTh2, 0xFF);
    SetSfr(Sfr::kTl2, 0xFE);
    SetSfr(Sfr::kT2con, Sfr::kTr2);
    // FFFEh overflows after 2 cycles, reloads FFF0h from RCAP2, and 5 more cycles give FFF5h.
    Run(7);
    EXPECT_EQ(Sfr(Sfr::kTl2), 0xF5);
    EXPECT_EQ(Sfr(Sfr::kTh2), 0xFF);
    EXPECT_EQ(Sfr(Sfr::kT2con), Sfr::kTr2 | Sfr::kTf2);

    // Capture: a falling edge of T2EX copies the count into RCAP2 and sets EXF2.
    SetSfr(Sfr::kT2con, Sfr::kTr2 | Sfr::kCpRl2 | Sfr::kExen2);
    // The T2CON write just before also cleared TF2 from the reload phase, so the flag check below
    // can tell a capture from an overflow.
    SetSfr(Sfr::kTh2, 0x12);
    SetSfr(Sfr::kTl2, 0x00);
    Run(3);
    m_core->SetPortInput(1, uint8_t(~Sfr::kPinT2ex));
    EXPECT_EQ(Sfr(Sfr::kRcap2h), 0x12);
    EXPECT_EQ(Sfr(Sfr::kRcap2l), 0x03);
    EXPECT_EQ(Sfr(Sfr::kT2con) & (Sfr::kExf2 | Sfr::kTf2), Sfr::kExf2);

    // Baud-rate generator: six counts per machine cycle, reloads, no TF2.
    SetSfr(Sfr::kRcap2h, 0xFF);
    SetSfr(Sfr::kRcap2l, 0xF0);
    SetSfr(Sfr::kTh2, 0xFF);
    SetSfr(Sfr::kTl2, 0xF0);
    SetSfr(Sfr::kT2con, Sfr::kTr2 | Sfr::kTclk);
    // 3 cycles make 18 counts: 16 take FFF0h to the overflow and reload, 2 more give FFF2h.
    Run(3);
    EXPECT_EQ(Sfr(Sfr::kTl2), 0xF2);
    EXPECT_EQ(Sfr(Sfr::kT2con) & Sfr::kTf2, 0);
}

TEST_F(CTimerTest, OverflowRequestsItsInterruptAfterTheInstruction)
{
    Load({0x02, 0x01, 0x00}, 0x0B);  // timer 0 vector: LJMP 0100h
    // Starting at 0200h keeps the NOPs clear of the vector and of the jump target, so Pc tells
    // which path ran.
    m_core->SetPc(0x0200);
    SetSfr(Sfr::kTmod, 0x02);
    SetSfr(Sfr::kTh0, 0x9C);  // 100 cycles per overflow
    SetSfr(Sfr::kTl0, 0x9C);
    SetSfr(Sfr::kIe, 0x82);
    SetSfr(Sfr::kTcon, Sfr::kTr0);
    Run(99);
    EXPECT_EQ(m_core->InterruptsTaken(), 0u);
    Run(1);  // the 100th cycle overflows
    // TF0 is set by now, but the request is only acted on when the next instruction is due.
    EXPECT_EQ(m_core->InterruptsTaken(), 0u);
    // This single step both enters the vector and executes its LJMP, so Pc is already at the
    // target.
    Run(1);
    EXPECT_EQ(m_core->InterruptsTaken(), 1u);
    EXPECT_EQ(m_core->Pc(), 0x0100);
}

}  // namespace
