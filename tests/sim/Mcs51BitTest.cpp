// Bit addressing, ports (latch against pins), register banks and reset values.

#include "CoreTestSupport.h"

using namespace Sim;

namespace {

TEST_F(CCoreTest, BitAddressesMapToRamAndSfrBytes)
{
    // SETB 7Fh; SETB 08h; CLR 00h; SETB E7h (ACC.7); CPL D5h (F0); CPL C
    Load({0xD2, 0x7F, 0xD2, 0x08, 0xC2, 0x00, 0xD2, 0xE7, 0xB2, 0xD5, 0xB3});
    SetIram(0x20, 0xFF);
    Run(6);
    EXPECT_EQ(Iram(0x2F), 0x80);
    EXPECT_EQ(Iram(0x21), 0x01);
    EXPECT_EQ(Iram(0x20), 0xFE);
    EXPECT_EQ(A(), 0x80);
    EXPECT_EQ(Psw() & ~Sfr::kParity, Sfr::kCy | 0x20);
}

TEST_F(CCoreTest, CarryBitLogic)
{
    // MOV C,00h; ORL C,01h; ANL C,/02h; MOV 03h,C; ANL C,02h; ORL C,/04h
    Load({0xA2, 0x00, 0x72, 0x01, 0xB0, 0x02, 0x92, 0x03, 0x82, 0x02, 0xA0, 0x04});
    SetIram(0x20, 0x06);  // bits 1 and 2 set, 0, 3, 4 clear
    Run(2);
    EXPECT_TRUE(Cy());
    Run(2);
    EXPECT_FALSE(Cy());
    EXPECT_EQ(Iram(0x20), 0x06);
    Run(2);
    EXPECT_TRUE(Cy());  // /04h: bit 4 is clear
}

TEST_F(CCoreTest, JbcClearsOnlyABitThatWasSet)
{
    // 0: JBC 00h,+10h   3: JBC 01h,+10h
    Load({0x10, 0x00, 0x10, 0x10, 0x01, 0x10});
    SetIram(0x20, 0x01);
    Run(1);
    EXPECT_EQ(m_core->Pc(), 0x13);
    EXPECT_EQ(Iram(0x20), 0x00);
    m_core->SetPc(3);
    Run(1);
    EXPECT_EQ(m_core->Pc(), 0x06);
    EXPECT_EQ(Iram(0x20), 0x00);
}

// Reads of a port give its pins (latch AND outside level); read-modify-write instructions use
// the latch, so a pin pulled low from outside is not written back into the latch.
TEST_F(CCoreTest, PortReadsPinsButReadModifyWriteUsesLatch)
{
    // MOV A,P1; ANL P1,#F0h; JB 90h (P1.0),+10h; JBC 91h (P1.1),+0; CPL 97h; MOV C,97h
    Load(
        {0xE5, 0x90, 0x53, 0x90, 0xF0, 0x20, 0x90, 0x10, 0x10, 0x91, 0x00, 0xB2, 0x97, 0xA2, 0x97});
    m_core->SetPortInput(1, 0x0F);
    Run(1);
    EXPECT_EQ(A(), 0x0F);
    Run(1);
    EXPECT_EQ(Sfr(Sfr::kP1), 0xF0);
    Run(1);
    EXPECT_EQ(m_core->Pc(), 0x08);  // P1.0 latch is 0 now: no jump
    SetSfr(Sfr::kP1, 0x02);
    m_core->SetPortInput(1, 0x00);
    Run(1);
    EXPECT_EQ(Sfr(Sfr::kP1), 0x00);  // latch bit 1 was set: cleared, though the pin read 0
    Run(2);
    EXPECT_EQ(Sfr(Sfr::kP1), 0x80);
    EXPECT_FALSE(Cy());  // the pin stays low
}

TEST_F(CCoreTest, RegisterBankFollowsEveryWriteOfPsw)
{
    // SETB RS0; MOV R0,#11h; CLR RS0; SETB RS1; MOV R7,#22h; MOV PSW,#18h; MOV R1,#33h;
    // POP PSW (pops 0x08); MOV R2,#44h
    Load({0xD2, 0xD3, 0x78, 0x11, 0xC2, 0xD3, 0xD2, 0xD4, 0x7F, 0x22, 0x75, 0xD0, 0x18, 0x79, 0x33,
          0xD0, 0xD0, 0x7A, 0x44});
    SetSfr(Sfr::kSp, 0x40);
    SetIram(0x40, 0x08);
    Run(9);
    EXPECT_EQ(Iram(0x08), 0x11);
    EXPECT_EQ(Iram(0x17), 0x22);
    EXPECT_EQ(Iram(0x19), 0x33);
    EXPECT_EQ(Iram(0x0A), 0x44);
    EXPECT_EQ(Iram(0x00), 0x00);
}

TEST_F(CCoreTest, ResetSetsStandardSfrValues)
{
    Load({0x00});
    SetSfr(Sfr::kTmod, 0x21);
    SetSfr(Sfr::kPsw, 0x18);
    SetIram(0x30, 0x77);
    Run(1);
    m_core->Reset();
    for (int a = 0x80; a <= 0xFF; ++a) {
        const bool port = a == 0x80 || a == 0x90 || a == 0xA0 || a == 0xB0;
        const uint8_t expected = port ? 0xFF : a == Sfr::kSp ? 0x07 : 0x00;
        EXPECT_EQ(Sfr(uint8_t(a)), expected) << std::hex << a;
    }
    EXPECT_EQ(m_core->Pc(), 0);
    EXPECT_EQ(m_core->Cycles(), 0u);
    EXPECT_EQ(m_core->Instructions(), 0u);
    EXPECT_EQ(Iram(0x30), 0x77);  // RAM survives a reset
}

}  // namespace
