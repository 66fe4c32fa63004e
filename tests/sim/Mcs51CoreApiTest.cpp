// The hooks a server drives the core with: stop reasons, breakpoints, stop requests, the two
// code memories.

#include "CoreTestSupport.h"

#include <atomic>
#include <thread>

using namespace Sim;

namespace {

// The stop info counts the instructions of one run, while Instructions() goes on counting across
// runs: 5 from Run and 1 from Step make 6.
TEST_F(CCoreTest, RunStopsAtTheCountAndResumesWhereItStopped)
{
    Load(std::vector<uint8_t>(16, 0x00));
    CStopInfo stop = Run(5);
    EXPECT_EQ(stop.reason, EStopReason::CountReached);
    EXPECT_EQ(stop.instructions, 5u);
    EXPECT_EQ(stop.pc, 5);
    stop = m_core->Step();
    EXPECT_EQ(stop.pc, 6);
    EXPECT_EQ(m_core->Instructions(), 6u);
}

TEST_F(CCoreTest, IllegalInstructionStopsBeforeIt)
{
    // A5h is the one opcode the 8051 instruction set leaves undefined. The two NOPs ahead of it
    // make the stop address and the count differ from their reset values.
    Load({0x00, 0x00, 0xA5, 0x00});
    const CStopInfo stop = Run(10);
    EXPECT_EQ(stop.reason, EStopReason::IllegalInstruction);
    EXPECT_EQ(stop.pc, 0x0002);
    EXPECT_EQ(stop.instructions, 2u);
    EXPECT_EQ(DescribeStop(stop), "illegal instruction at 0002");
    EXPECT_EQ(Run(10).reason, EStopReason::IllegalInstruction);  // it stays there
    EXPECT_EQ(m_core->Instructions(), 2u);
}

TEST_F(CCoreTest, IdleStopIsBeforeTheSelfJumpAndOnlyWhenAsked)
{
    // 80h FEh at address 1 is SJMP -2: the next address is 3, and 3 - 2 leads back to 1. Without
    // the idle option the jump simply uses up the rest of the count.
    Load({0x00, 0x80, 0xFE});
    CStopInfo stop = Run(10);
    EXPECT_EQ(stop.reason, EStopReason::CountReached);
    m_core->Reset();
    m_core->SetStopOnIdle(true);
    stop = Run(10);
    EXPECT_EQ(stop.reason, EStopReason::Idle);
    EXPECT_EQ(stop.pc, 0x0001);
    // Only the NOP has run. The self-jump is recognised before it executes, so it adds neither an
    // instruction nor a cycle.
    EXPECT_EQ(m_core->Instructions(), 1u);
    EXPECT_EQ(m_core->Cycles(), 1u);
}

TEST_F(CCoreTest, CodeBreakpointStopsBeforeAndIsPassedOnResume)
{
    // 0: NOP  1: NOP  2: SJMP 0
    Load({0x00, 0x00, 0x80, 0xFC});
    m_core->SetCodeBreakpoint(0x0001, true);
    CStopInfo stop = Run(100);
    EXPECT_EQ(stop.reason, EStopReason::CodeBreakpoint);
    EXPECT_EQ(stop.pc, 0x0001);
    EXPECT_EQ(stop.instructions, 1u);
    // Run by default passes a breakpoint at its starting address; otherwise it could never get
    // away from address 1.
    stop = Run(100);
    EXPECT_EQ(stop.reason, EStopReason::CodeBreakpoint);
    EXPECT_EQ(stop.instructions, 3u);  // NOP at 1, SJMP, NOP at 0
    // A run cut into slices continues with Stop: the breakpoint it starts on holds it.
    stop = m_core->Run(100, EStartBreakpoint::Stop);
    EXPECT_EQ(stop.reason, EStopReason::CodeBreakpoint);
    EXPECT_EQ(stop.instructions, 0u);
    m_core->SetCodeBreakpoint(0x0001, false);
    EXPECT_EQ(Run(100).reason, EStopReason::CountReached);
}

struct CWatchCase {
    const char* name;
    std::vector<uint8_t> code;  // the first instruction makes the access; NOPs follow
    EDataSpace space;
    uint16_t address;
    // A mask of access kinds; the address alone does not stop the run, as DirectWriteNotRead
    // shows.
    uint8_t watch;
    bool stops;
};

class CDataBreakpointTest : public CCoreTest, public ::testing::WithParamInterface<CWatchCase> {};

TEST_P(CDataBreakpointTest, StopsAfterTheInstructionThatMadeTheAccess)
{
    const CWatchCase& c = GetParam();
    // The NOPs have to be loaded first: they cover the addresses of the row's own code and would
    // overwrite it if loaded second.
    Load(std::vector<uint8_t>(32, 0x00));
    Load(c.code);
    SetIram(0x00, 0x45);  // R0 points at 45h
    SetSfr(Sfr::kDph, 0x12);
    SetSfr(Sfr::kDpl, 0x34);
    // PUSH increments SP before it writes, so the stack row touches 91h.
    SetSfr(Sfr::kSp, 0x90);
    m_core->SetDataBreakpoint(c.space, c.address, c.watch);
    const CStopInfo stop = Run(5);
    if (!c.stops) {
        EXPECT_EQ(stop.reason, EStopReason::CountReached);
        return;
    }
    EXPECT_EQ(stop.reason, EStopReason::DataBreakpoint);
    EXPECT_EQ(stop.instructions, 1u);
    // The code starts at 0 and holds a single instruction, so its size is the address after it:
    // unlike a code breakpoint, this stop comes once the instruction is complete.
    EXPECT_EQ(stop.pc, c.code.size());
    EXPECT_EQ(stop.space, c.space);
    EXPECT_EQ(stop.address, c.address);
    // Asks only for an overlap with the mask, since an instruction such as SETB both reads and
    // writes its byte.
    EXPECT_NE(stop.access & c.watch, 0);
}

// RegisterAsPointer watches cell 00h, because MOV A,@R0 reads R0 itself before it reads 45h. Bit
// address 09h is bit 1 of byte 21h, and D7h is the top bit of PSW at D0h. SfrIsNotUpperRam writes
// P1 and must not trip a watch on RAM at the same address 90h.
INSTANTIATE_TEST_SUITE_P(
    Accesses, CDataBreakpointTest,
    ::testing::Values(
        CWatchCase{"DirectWrite", {0x75, 0x30, 0x01}, EDataSpace::Iram, 0x30, kAccessWrite, true},
        CWatchCase{
            "DirectWriteNotRead", {0x75, 0x30, 0x01}, EDataSpace::Iram, 0x30, kAccessRead, false},
        CWatchCase{"IndirectRead", {0xE6}, EDataSpace::Iram, 0x45, kAccessRead, true},
        CWatchCase{"RegisterAsPointer", {0xE6}, EDataSpace::Iram, 0x00, kAccessRead, true},
        CWatchCase{"UpperRamByStack", {0xC0, 0xE0}, EDataSpace::Iram, 0x91, kAccessWrite, true},
        CWatchCase{"BitInRam", {0xD2, 0x09}, EDataSpace::Iram, 0x21, kAccessWrite, true},
        CWatchCase{"SfrDirect", {0x75, 0x90, 0x00}, EDataSpace::Sfr, 0x90, kAccessWrite, true},
        CWatchCase{"SfrBit", {0xA2, 0xD7}, EDataSpace::Sfr, 0xD0, kAccessRead, true},
        CWatchCase{
            "SfrIsNotUpperRam", {0x75, 0x90, 0x00}, EDataSpace::Iram, 0x90, kAccessWrite, false},
        CWatchCase{"XdataRead", {0xE0}, EDataSpace::Xdata, 0x1234, kAccessRead, true},
        CWatchCase{"XdataOtherAddress", {0xE0}, EDataSpace::Xdata, 0x1235, kAccessRead, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CCoreTest, ClearedDataBreakpointNoLongerStops)
{
    // MOV 30h,#1 and a jump back to 0. The write comes round again in the second run, so only the
    // clearing can explain that it no longer stops.
    Load({0x75, 0x30, 0x01, 0x80, 0xFB});
    m_core->SetDataBreakpoint(EDataSpace::Iram, 0x30, kAccessWrite);
    EXPECT_EQ(Run(10).reason, EStopReason::DataBreakpoint);
    m_core->ClearDataBreakpoints();
    EXPECT_EQ(Run(10).reason, EStopReason::CountReached);
}

TEST_F(CCoreTest, StopRequestFromAnotherThreadEndsARun)
{
    // Loop: MOV SBUF,#'a'; SJMP back. Mode 0 sends each byte in 8 cycles; the sink, called on
    // the running thread, shows that the run is under way before the request is made.
    Load({0x75, 0x99, 'a', 0x80, 0xFB});
    std::atomic<bool> running{false};
    m_core->SetSerialSink([&](uint8_t) { running = true; });
    CStopInfo stop;
    // The count is practically endless, so the request has to end the run. The thread writes stop,
    // which may be read only after join.
    std::thread runner([&] { stop = m_core->Run(UINT64_MAX); });
    // Without this wait the request could arrive before the run begins and end it with 0
    // instructions, failing the check below.
    while (!running) {
        std::this_thread::yield();
    }
    m_core->RequestStop();
    runner.join();
    EXPECT_EQ(stop.reason, EStopReason::StopRequest);
    EXPECT_GT(stop.instructions, 0u);

    // A request made while nothing runs ends the next run before its first instruction, once.
    m_core->RequestStop();
    EXPECT_EQ(Run(10).instructions, 0u);
    EXPECT_EQ(Run(10).reason, EStopReason::CountReached);
}

TEST_F(CCoreTest, FetchesFromTheSelectedCodeMemory)
{
    const uint8_t monitor[] = {0x74, 0x11};                         // MOV A,#11h
    const uint8_t target[] = {0x74, 0x22, 0x90, 0x00, 0x00, 0x93};  // ...; MOVC A,@A+DPTR
    m_core->LoadCode(ECodeMemory::EmulatorRom, 0, monitor);
    m_core->LoadCode(ECodeMemory::TargetRom, 0, target);
    m_core->SelectCodeMemory(ECodeMemory::EmulatorRom);
    Run(1);
    EXPECT_EQ(A(), 0x11);
    m_core->Reset();
    m_core->SelectCodeMemory(ECodeMemory::TargetRom);
    Run(1);
    EXPECT_EQ(A(), 0x22);
    // DPTR is still 0 from the reset, so with A = 0 the MOVC reads code address 0, which is the
    // MOVC itself: 93h in the selected memory, 74h in the other.
    SetSfr(Sfr::kAcc, 0);
    m_core->SelectCodeMemory(ECodeMemory::EmulatorRom);
    m_core->SetPc(0);
    m_core->WriteCode(ECodeMemory::EmulatorRom, 0, 0x93);  // MOVC reads the selected memory too
    Run(1);
    EXPECT_EQ(A(), 0x93);
    EXPECT_EQ(m_core->ReadCode(ECodeMemory::TargetRom, 0), 0x74);
}

}  // namespace
