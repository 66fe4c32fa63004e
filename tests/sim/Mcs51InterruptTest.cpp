// The interrupt system: when a request is taken, what it costs, priorities and the RETI rules.

#include "CoreTestSupport.h"

using namespace Sim;

namespace {

constexpr uint8_t kNop = 0x00;
constexpr uint8_t kReti = 0x32;

class CInterruptTest : public CCoreTest {
protected:
    CInterruptTest()
    {
        // Every vector holds NOP; RETI. Main is NOPs from 0x40 on.
        for (uint16_t vector = 0x03; vector <= 0x2B; vector += 8) {
            Load({kNop, kReti}, vector);
        }
        Load({0x02, 0x00, 0x40});  // LJMP 40h
        Load(std::vector<uint8_t>(32, kNop), 0x40);
        m_core->SetPc(0x40);
        SetSfr(Sfr::kSp, 0x30);
    }

    uint16_t ReturnAddress()
    {
        const uint8_t sp = Sfr(Sfr::kSp);
        return uint16_t(Iram(sp) << 8 | Iram(uint8_t(sp - 1)));
    }
};

TEST_F(CInterruptTest, TakenAfterTheInstructionThatSetItsFlag)
{
    Load({0xD2, 0x8D}, 0x40);  // SETB TF0
    SetSfr(Sfr::kIe, 0x82);
    Run(1);
    EXPECT_EQ(m_core->Pc(), 0x42);
    EXPECT_EQ(m_core->InterruptsTaken(), 0u);
    Run(1);  // the hardware call, then the NOP at the vector
    EXPECT_EQ(m_core->Pc(), 0x0C);
    EXPECT_EQ(ReturnAddress(), 0x42);
    EXPECT_EQ(Sfr(Sfr::kTcon) & Sfr::kTf0, 0);  // cleared by the hardware call
    EXPECT_EQ(m_core->Cycles(), 1u + 2 + 1);
    EXPECT_EQ(m_core->Instructions(), 2u);
    EXPECT_EQ(m_core->InterruptsTaken(), 1u);
}

TEST_F(CInterruptTest, NothingIsTakenWithoutEaOrTheSourceEnable)
{
    SetSfr(Sfr::kTcon, Sfr::kTf0 | Sfr::kTf1);
    SetSfr(Sfr::kIe, 0x0A);  // ET0, ET1 without EA
    Run(3);
    SetSfr(Sfr::kIe, 0x84);  // EA with EX1 only
    Run(3);
    EXPECT_EQ(m_core->Pc(), 0x46);
    EXPECT_EQ(m_core->InterruptsTaken(), 0u);
}

// A timer overflows during the first instruction of each row; the interrupt follows that
// instruction, unless it was RETI or wrote IE or IP: then one more instruction runs first.
struct CHoldCase {
    const char* name;
    std::vector<uint8_t> code;  // at 0x40, followed by NOPs
    uint8_t ieBefore;
    uint16_t returnAddress;
};

class CInterruptHoldTest : public CInterruptTest,
                           public ::testing::WithParamInterface<CHoldCase> {};

TEST_P(CInterruptHoldTest, DelaysByOneInstructionAfterReturnOrIeIpWrite)
{
    const CHoldCase& c = GetParam();
    Load(c.code, 0x40);
    Load({kNop}, 0x80);  // where the RETI row returns to
    SetIram(0x31, 0x80);
    SetIram(0x32, 0x00);
    SetSfr(Sfr::kSp, 0x32);
    SetSfr(Sfr::kIe, c.ieBefore);
    SetSfr(Sfr::kTmod, 0x01);
    SetSfr(Sfr::kTh0, 0xFF);
    SetSfr(Sfr::kTl0, 0xFF);
    SetSfr(Sfr::kTcon, Sfr::kTr0);
    while (m_core->InterruptsTaken() == 0 && m_core->Instructions() < 10) {
        Run(1);
    }
    EXPECT_EQ(ReturnAddress(), c.returnAddress);
}

INSTANTIATE_TEST_SUITE_P(Rules, CInterruptHoldTest,
                         ::testing::Values(CHoldCase{"PlainWrite", {0x75, 0x30, 0x00}, 0x82, 0x43},
                                           CHoldCase{"MovIe", {0x75, 0xA8, 0x82}, 0x82, 0x44},
                                           CHoldCase{"MovIp", {0x75, 0xB8, 0x00}, 0x82, 0x44},
                                           CHoldCase{"SetbEa", {0xD2, 0xAF, kNop}, 0x02, 0x43},
                                           CHoldCase{"OrlIe", {0x43, 0xA8, 0x80}, 0x02, 0x44},
                                           CHoldCase{"Reti", {kReti}, 0x82, 0x81}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CInterruptTest, HighPriorityFirstAndReturnReenablesLowerLevel)
{
    SetSfr(Sfr::kIp, 0x04);  // external 1 high
    SetSfr(Sfr::kIe, 0x86);  // EA, EX1, ET0
    SetSfr(Sfr::kTcon, Sfr::kTf0 | Sfr::kIe1 | Sfr::kIt1);
    Run(1);
    EXPECT_EQ(m_core->Pc(), 0x14);  // external 1 (0x13) before timer 0, though polled later
    Run(1);                         // RETI: the low request waits for one more instruction
    EXPECT_EQ(m_core->Pc(), 0x40);
    Run(1);
    EXPECT_EQ(m_core->Pc(), 0x41);
    Run(1);
    EXPECT_EQ(m_core->Pc(), 0x0C);
    EXPECT_EQ(ReturnAddress(), 0x41);
}

TEST_F(CInterruptTest, HighPreemptsLowButLowWaitsForLow)
{
    Load({kNop, kNop, kReti}, 0x0B);
    SetSfr(Sfr::kIp, 0x04);  // external 1 high, the rest low
    SetSfr(Sfr::kIe, 0x8E);  // EA, EX1, ET1, ET0
    SetSfr(Sfr::kTcon, Sfr::kTf0);
    Run(1);
    EXPECT_EQ(m_core->Pc(), 0x0C);  // in timer 0's routine (low)
    SetSfr(Sfr::kTcon, Sfr::kTf1);
    Run(1);
    EXPECT_EQ(m_core->Pc(), 0x0D);  // timer 1 (low) does not interrupt it
    SetSfr(Sfr::kTcon, Sfr::kTf1 | Sfr::kIe1 | Sfr::kIt1);
    Run(1);
    EXPECT_EQ(m_core->Pc(), 0x14);  // external 1 (high) does
    EXPECT_EQ(ReturnAddress(), 0x0D);
}

TEST_F(CInterruptTest, RetWithoutRetiKeepsTheLevelBusy)
{
    Load({0x22}, 0x0B);  // timer 0's routine ends with RET
    SetSfr(Sfr::kIe, 0x8A);
    SetSfr(Sfr::kTcon, Sfr::kTf0);
    Run(1);
    EXPECT_EQ(m_core->Pc(), 0x40);
    SetSfr(Sfr::kTcon, Sfr::kTf1);
    Run(5);
    EXPECT_EQ(m_core->InterruptsTaken(), 1u);
    EXPECT_EQ(m_core->Pc(), 0x45);
}

TEST_F(CInterruptTest, SerialAndTimer2FlagsAreLeftToTheRoutine)
{
    SetSfr(Sfr::kIe, 0xB0);  // EA, ET2, ES
    SetSfr(Sfr::kScon, Sfr::kTi);
    SetSfr(Sfr::kT2con, Sfr::kTf2);
    Run(1);
    EXPECT_EQ(m_core->Pc(), 0x24);
    EXPECT_EQ(Sfr(Sfr::kScon), Sfr::kTi);
    EXPECT_EQ(Sfr(Sfr::kT2con), Sfr::kTf2);
}

TEST_F(CInterruptTest, EdgeTriggeredExternalInterruptFromPinOrPortWrite)
{
    SetSfr(Sfr::kTcon, Sfr::kIt0 | Sfr::kIt1);
    SetSfr(Sfr::kIe, 0x85);
    m_core->SetPortInput(3, uint8_t(~Sfr::kPinInt0));
    EXPECT_TRUE(Sfr(Sfr::kTcon) & Sfr::kIe0);
    Run(1);
    EXPECT_EQ(m_core->Pc(), 0x04);
    EXPECT_FALSE(Sfr(Sfr::kTcon) & Sfr::kIe0);  // cleared by the hardware call
    Run(1);                                     // RETI
    Run(3);                                     // the pin stays low: no new edge
    EXPECT_EQ(m_core->InterruptsTaken(), 1u);

    Load({0xC2, 0xB3}, m_core->Pc());  // CLR P3.3 drives INT1 low
    Run(1);
    Run(1);
    EXPECT_EQ(m_core->Pc(), 0x14);
}

TEST_F(CInterruptTest, LevelTriggeredRequestFollowsThePin)
{
    SetSfr(Sfr::kIe, 0x81);
    m_core->SetPortInput(3, uint8_t(~Sfr::kPinInt0));
    Run(1);  // taken, and the NOP at the vector
    EXPECT_EQ(m_core->Pc(), 0x04);
    EXPECT_TRUE(Sfr(Sfr::kTcon) & Sfr::kIe0);  // not cleared while the pin is low
    Run(3);                                    // RETI, one main instruction, taken again
    EXPECT_EQ(m_core->InterruptsTaken(), 2u);
    m_core->SetPortInput(3, 0xFF);
    EXPECT_FALSE(Sfr(Sfr::kTcon) & Sfr::kIe0);
    Run(4);
    EXPECT_EQ(m_core->InterruptsTaken(), 2u);
}

TEST_F(CInterruptTest, IdleModeSleepsUntilAnInterrupt)
{
    Load({0x43, 0x87, 0x01, kNop}, 0x40);  // ORL PCON,#IDL
    SetSfr(Sfr::kTmod, 0x01);
    SetSfr(Sfr::kTh0, 0xFF);
    SetSfr(Sfr::kTl0, 0x00);
    SetSfr(Sfr::kIe, 0x82);
    SetSfr(Sfr::kTcon, Sfr::kTr0);
    Run(2);  // ORL, then sleep until the overflow at cycle 256, then the NOP at the vector
    EXPECT_EQ(m_core->Pc(), 0x0C);
    EXPECT_EQ(ReturnAddress(), 0x43);
    EXPECT_EQ(m_core->Cycles(), 256u + 2 + 1);
    EXPECT_FALSE(Sfr(Sfr::kPcon) & Sfr::kIdl);
}

TEST_F(CInterruptTest, SleepWithNothingToWakeHalts)
{
    Load({0x43, 0x87, 0x02}, 0x40);  // ORL PCON,#PD
    const CStopInfo stop = Run(10);
    EXPECT_EQ(stop.reason, EStopReason::Halted);
    EXPECT_EQ(stop.pc, 0x43);
    EXPECT_EQ(stop.instructions, 1u);
}

}  // namespace
