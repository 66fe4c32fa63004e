// The serial port: frame times for each mode and baud-rate source, transmitted bytes, received
// bytes.

#include "CoreTestSupport.h"

using namespace Sim;

namespace {

struct CFrameCase {
    const char* name;
    uint8_t scon, pcon, tmod, th1, t2con;
    uint16_t rcap2;
    uint64_t frameCycles;
};

class CSerialFrameTest : public CCoreTest, public ::testing::WithParamInterface<CFrameCase> {};

// MOV SBUF,#'K' then NOPs (one cycle each): TI rises at the end of the frame, which started
// when the first instruction began.
TEST_P(CSerialFrameTest, TransmitTakesOneFrame)
{
    const CFrameCase& c = GetParam();
    Load({0x75, 0x99, 'K'});
    Load(std::vector<uint8_t>(0x3000, 0x00), 3);
    std::vector<std::pair<uint8_t, uint64_t>> sent;
    m_core->SetSerialSink([&](uint8_t byte) { sent.emplace_back(byte, m_core->Cycles()); });
    SetSfr(Sfr::kScon, c.scon);
    SetSfr(Sfr::kPcon, c.pcon);
    SetSfr(Sfr::kTmod, c.tmod);
    SetSfr(Sfr::kTh1, c.th1);
    SetSfr(Sfr::kRcap2h, uint8_t(c.rcap2 >> 8));
    SetSfr(Sfr::kRcap2l, uint8_t(c.rcap2));
    SetSfr(Sfr::kT2con, c.t2con);
    SetSfr(Sfr::kTcon, Sfr::kTr1);
    while (!(Sfr(Sfr::kScon) & Sfr::kTi) && m_core->Cycles() < 20000) {
        Run(1);
    }
    EXPECT_EQ(m_core->Cycles(), c.frameCycles);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 'K');
    EXPECT_EQ(sent[0].second, c.frameCycles);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CSerialFrameTest,
    ::testing::Values(CFrameCase{"Mode0ShiftRegister", 0x00, 0x00, 0x00, 0x00, 0x00, 0, 8},
                      CFrameCase{"Mode1Timer1At9600", 0x40, 0x00, 0x20, 0xFD, 0x00, 0, 960},
                      CFrameCase{"Mode1Timer1DoubleSpeed", 0x40, 0x80, 0x20, 0xFD, 0x00, 0, 480},
                      CFrameCase{"Mode1Timer2At9600", 0x40, 0x00, 0x20, 0x00,
                                 Sfr::kTclk | Sfr::kTr2, 0xFFDC, 960},
                      CFrameCase{"Mode2FixedRate", 0x80, 0x00, 0x20, 0xFD, 0x00, 0, 59},
                      CFrameCase{"Mode2DoubleSpeed", 0x80, 0x80, 0x20, 0xFD, 0x00, 0, 30},
                      CFrameCase{"Mode3NineBits", 0xC0, 0x00, 0x20, 0xFD, 0x00, 0, 1056}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CCoreTest, TransmitWithoutBaudRateTimerNeverEnds)
{
    Load({0x75, 0x99, 'K'});
    SetSfr(Sfr::kScon, 0x40);
    SetSfr(Sfr::kTmod, 0x20);  // timer 1 set up but not started
    Run(5000);
    EXPECT_FALSE(Sfr(Sfr::kScon) & Sfr::kTi);
    EXPECT_TRUE(m_core->TakeSerialOutput().empty());
}

TEST_F(CCoreTest, TransmittedBytesAreKeptWithoutSink)
{
    // MOV SBUF,#'o'; JNB TI,$; CLR TI; MOV SBUF,#'k'; JNB TI,$; MOV A,SBUF
    Load({0x75, 0x99, 'o', 0x30, 0x99, 0xFD, 0xC2, 0x99, 0x75, 0x99, 'k', 0x30, 0x99, 0xFD, 0xE5,
          0x99});
    SetSfr(Sfr::kAcc, 0x55);
    SetSfr(Sfr::kScon, 0x40);
    SetSfr(Sfr::kTmod, 0x20);
    SetSfr(Sfr::kTh1, 0xFD);
    SetSfr(Sfr::kTcon, Sfr::kTr1);
    Run(2000);
    EXPECT_EQ(m_core->TakeSerialOutput(), (std::vector<uint8_t>{'o', 'k'}));
    EXPECT_TRUE(m_core->TakeSerialOutput().empty());
    EXPECT_EQ(A(), 0x00);  // SBUF reads the (empty) receive buffer, not the byte sent
}

// Bytes fed to RXD arrive one frame apart and only while RI is clear, so none is overwritten.
TEST_F(CCoreTest, ReceivesFedBytesOneAtATime)
{
    Load(std::vector<uint8_t>(0x2000, 0x00));
    SetSfr(Sfr::kScon, 0x50);  // mode 1, REN
    SetSfr(Sfr::kTmod, 0x20);
    SetSfr(Sfr::kTh1, 0xFD);
    SetSfr(Sfr::kTcon, Sfr::kTr1);
    const uint8_t input[] = {'h', 'i'};
    m_core->FeedSerialInput(input);
    Run(959);
    EXPECT_FALSE(Sfr(Sfr::kScon) & Sfr::kRi);
    Run(1);
    EXPECT_EQ(Sfr(Sfr::kScon), 0x50 | Sfr::kRb8 | Sfr::kRi);
    EXPECT_EQ(Sfr(Sfr::kSbuf), 'h');
    Run(3000);
    EXPECT_EQ(Sfr(Sfr::kSbuf), 'h');
    SetSfr(Sfr::kScon, 0x50);
    Run(960);
    EXPECT_TRUE(Sfr(Sfr::kScon) & Sfr::kRi);
    EXPECT_EQ(Sfr(Sfr::kSbuf), 'i');
}

TEST_F(CCoreTest, ReceptionWaitsForRen)
{
    Load(std::vector<uint8_t>(0x1000, 0x00));
    SetSfr(Sfr::kScon, 0x40);
    SetSfr(Sfr::kTmod, 0x20);
    SetSfr(Sfr::kTh1, 0xFD);
    SetSfr(Sfr::kTcon, Sfr::kTr1);
    const uint8_t input[] = {'x'};
    m_core->FeedSerialInput(input);
    Run(2000);
    EXPECT_FALSE(Sfr(Sfr::kScon) & Sfr::kRi);
    SetSfr(Sfr::kScon, 0x50);
    Run(960);
    EXPECT_EQ(Sfr(Sfr::kSbuf), 'x');
}

}  // namespace
