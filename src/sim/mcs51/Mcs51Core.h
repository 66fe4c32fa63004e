#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "mcs51/Mcs51Trace.h"

// An 8052-compatible core with the timing of the standard 12-clock 8051.
//
// Memory: 256 bytes of internal RAM (the upper 128 reached indirectly and by the stack), the SFR
// space (0x80-0xFF, direct addressing), 64 KiB of external data and two 64 KiB code memories,
// "emulator ROM" and "target ROM", one of which is selected for fetches and MOVC.
// Peripherals: timers 0, 1 (modes 0-3) and 2, the serial port, external interrupts 0 and 1,
// ports with external pin levels, idle and power-down modes.
//
// Time is counted in machine cycles (12 oscillator clocks). Each instruction reads and writes
// its operands at the cycle count it started with; the timers then advance by its cycles. An
// interrupt is taken after the instruction during which its flag was set, unless that
// instruction was RETI or wrote IE or IP (then one more instruction runs first); taking it costs
// the 2 cycles of the hardware LCALL and counts as no instruction.
//
// Threads: RequestStop() and FeedSerialInput() may be called from any thread at any time.
// Everything else belongs to one thread and must not be called while Run() is active there.
namespace Sim {

enum class EStopReason : uint8_t {
    CountReached,        // the requested number of instructions ran
    Idle,                // the next instruction is an SJMP to itself (only with SetStopOnIdle)
    IllegalInstruction,  // the next instruction is 0xA5, which the 8051 does not define
    CodeBreakpoint,      // the next instruction is at a code breakpoint
    DataBreakpoint,      // the last instruction made a watched data access
    StopRequest,         // RequestStop() was called
    Halted,              // power-down, or idle mode with nothing left that could wake the core
};

enum class EStartBreakpoint : uint8_t { Pass, Stop };
enum class EDataSpace : uint8_t { Iram, Sfr, Xdata };
enum class ECodeMemory : uint8_t { EmulatorRom, TargetRom };

// Kinds of access a data breakpoint watches (a bit mask).
inline constexpr uint8_t kAccessRead = 1;
inline constexpr uint8_t kAccessWrite = 2;

struct CStopInfo {
    EStopReason reason = EStopReason::CountReached;
    uint16_t pc = 0;            // the next instruction to run (for IllegalInstruction: the 0xA5)
    uint64_t instructions = 0;  // run by this call of Run()
    // DataBreakpoint only: the first watched access of the instruction.
    EDataSpace space = EDataSpace::Iram;
    uint16_t address = 0;
    uint8_t access = 0;
};

// One line for the user, for example "illegal instruction at 01a3".
std::string DescribeStop(const CStopInfo& stop);

class CMcs51Core {
public:
    using TSerialSink = std::function<void(uint8_t)>;

    // Memories are cleared and the core is reset.
    CMcs51Core();
    CMcs51Core(const CMcs51Core&) = delete;
    CMcs51Core& operator=(const CMcs51Core&) = delete;

    // Hardware reset: SFRs to their reset values, PC 0, interrupt, timer and serial state, the
    // instruction and cycle counters. RAM, external data, code and breakpoints are kept.
    void Reset();

    // Runs until one of the stop reasons holds. A code breakpoint at the PC the call starts at
    // does not stop it with Pass, so that a program stopped there can be resumed; a caller
    // that cuts one run into slices passes Stop for every slice after the first, or a
    // breakpoint met where a slice begins would be run through.
    CStopInfo Run(uint64_t maxInstructions, EStartBreakpoint atStart = EStartBreakpoint::Pass);
    CStopInfo Step() { return Run(1); }
    void SetStopOnIdle(bool stop) { m_stopOnIdle = stop; }
    // Coverage counts and call events for the runs that follow; an empty trace turns them off.
    void SetTrace(const CExecTrace& trace) { m_trace = trace; }

    // Ends the current Run() within one instruction; a request made while nothing runs ends the
    // next Run() before its first instruction.
    void RequestStop();
    void ClearStopRequest();

    void SetCodeBreakpoint(uint16_t address, bool enabled);
    void ClearCodeBreakpoints();
    // access is a mask of kAccessRead and kAccessWrite; 0 removes the breakpoint. Iram covers
    // every way an internal RAM byte is reached (registers, direct, indirect, bits, stack); Sfr
    // covers direct and bit accesses to 0x80-0xFF.
    void SetDataBreakpoint(EDataSpace space, uint16_t address, uint8_t access);
    void ClearDataBreakpoints();

    // Debugger access: no data breakpoints, no cycles. ReadSfr gives port latches, the
    // receive buffer for SBUF and PSW with its parity bit; WriteSfr acts like a program write
    // (timers, register bank, interrupts follow) except that SBUF sets the receive buffer
    // instead of transmitting and a write of IE or IP does not delay the next interrupt.
    uint8_t ReadIram(uint8_t address) const { return m_iram[address]; }
    void WriteIram(uint8_t address, uint8_t value) { m_iram[address] = value; }
    uint8_t ReadSfr(uint8_t address);
    void WriteSfr(uint8_t address, uint8_t value);
    uint8_t ReadXdata(uint16_t address) const { return m_xdata[address]; }
    void WriteXdata(uint16_t address, uint8_t value) { m_xdata[address] = value; }
    uint8_t ReadCode(ECodeMemory memory, uint16_t address) const;
    void WriteCode(ECodeMemory memory, uint16_t address, uint8_t value);
    // Copies bytes from address on, wrapping at 0xFFFF.
    void LoadCode(ECodeMemory memory, uint16_t address, std::span<const uint8_t> bytes);
    void SelectCodeMemory(ECodeMemory memory);
    ECodeMemory SelectedCodeMemory() const { return m_codeSelected; }

    uint16_t Pc() const { return m_pc; }
    void SetPc(uint16_t pc) { m_pc = pc; }

    // Since the last reset. Cycles include interrupt entries and time spent in idle mode.
    uint64_t Instructions() const { return m_instructions; }
    uint64_t Cycles() const { return m_cycles; }
    uint64_t InterruptsTaken() const { return m_interruptsTaken; }

    // Transmitted bytes go to the sink, on the thread running the core, when their frame has
    // been sent; without a sink they are kept until TakeSerialOutput().
    void SetSerialSink(TSerialSink sink) { m_serialSink = std::move(sink); }
    std::vector<uint8_t> TakeSerialOutput();
    // Bytes arriving at RXD; the port receives them one frame at a time while REN is set,
    // each after the previous one has been taken (RI cleared).
    void FeedSerialInput(std::span<const uint8_t> bytes);
    // Bytes fed and not yet received (the one on the line not counted); core thread only.
    size_t SerialInputBacklog();

    // Levels driven onto port n (0-3) from outside; 1 lets the latch decide. A pin reads as
    // latch AND input. P3 carries INT0/INT1/T0/T1, P1 carries T2/T2EX.
    void SetPortInput(int port, uint8_t levels);

private:
    enum EAsync : uint32_t { kAsyncStop = 1, kAsyncInput = 2 };
    // What an instruction's handler returns in place of the next address when it does not run.
    static constexpr int32_t kIllegalStop = -1;
    static constexpr int32_t kIdleLoopStop = -2;
    static constexpr uint64_t kNever = UINT64_MAX;

    // Execution (Mcs51Execute.cpp)
    template <bool kWatch, bool kTrace>
    CStopInfo RunLoop(uint64_t maxInstructions, bool passStart);
    void NoteTrace(uint16_t pc, uint8_t op);
    template <bool kWatch, uint8_t kOp> int32_t ExecuteOp(uint16_t pc);
    template <bool kWatch> int32_t Dispatch(uint8_t op, uint16_t pc, uint64_t& cycles);
    CStopInfo MakeStop(EStopReason reason, uint64_t instructions) const;

    // Operand access; kWatch adds the data-breakpoint checks (Mcs51Access.h).
    template <bool kWatch> uint8_t LoadIram(uint8_t address);
    template <bool kWatch> void StoreIram(uint8_t address, uint8_t value);
    template <bool kWatch> uint8_t LoadDirect(uint8_t address);
    template <bool kWatch> uint8_t LoadDirectLatch(uint8_t address);
    template <bool kWatch> void StoreDirect(uint8_t address, uint8_t value);
    template <bool kWatch> bool LoadBit(uint8_t bit);
    template <bool kWatch> void StoreBit(uint8_t bit, bool value);
    template <bool kWatch> uint8_t LoadXdata(uint16_t address);
    template <bool kWatch> void StoreXdata(uint16_t address, uint8_t value);
    template <bool kWatch> void Push(uint8_t value);
    template <bool kWatch> uint8_t Pop();
    void NoteAccess(EDataSpace space, uint16_t address, uint8_t access);

    uint8_t& Acc() { return m_sfr[0x60]; }
    uint8_t& Psw() { return m_sfr[0x50]; }
    uint8_t& SfrRef(uint8_t address) { return m_sfr[address - 0x80]; }
    uint16_t Dptr() const { return uint16_t(m_sfr[0x03] << 8 | m_sfr[0x02]); }
    void SetDptr(uint16_t value);
    void AddToAcc(uint8_t value, bool carryIn);
    void SubtractFromAcc(uint8_t value);
    void DecimalAdjust();
    void SetCarry(bool carry) { Psw() = uint8_t((Psw() & 0x7F) | (carry ? 0x80 : 0)); }
    bool Carry() { return (Psw() & 0x80) != 0; }

    // SFR side effects (Mcs51Sfr.cpp)
    uint8_t LoadSfr(uint8_t address);  // a program read (port pins; latches: LoadDirectLatch)
    void StoreSfr(uint8_t address, uint8_t value);
    uint8_t ReadPsw() const;
    uint8_t Pins(int port) const { return m_sfr[port << 4] & m_portInput[port]; }
    void ApplyPinChanges(int port, uint8_t before);

    // Timers (Mcs51Timers.cpp)
    void SyncTimers();
    bool AdvanceTimers(uint64_t cycles);
    bool Timer0CountsCycles() const;
    bool Timer1CountsCycles() const;
    void CountPinEdges(uint8_t fallingP1, uint8_t fallingP3);
    uint64_t CyclesToTimerFlag() const;

    // Events and serial port (Mcs51Serial.cpp)
    void ScheduleEvents();
    void ServiceEvents();
    uint64_t FrameCycles(bool receive) const;
    void StartTransmit(uint8_t value);
    void FinishTransmit();
    void StartReceive();
    void FinishReceive();
    void TakeAsyncInput();

    // Interrupts and power modes (Mcs51Interrupts.cpp)
    uint8_t PendingSources() const;
    void UpdateAttention();
    bool HandleAttention();
    bool TryInterrupt();
    void ReturnFromInterrupt();

    // State
    std::array<uint8_t, 256> m_iram{};
    std::array<uint8_t, 128> m_sfr{};
    std::vector<uint8_t> m_xdata;
    std::array<std::vector<uint8_t>, 2> m_codeMemories;
    const uint8_t* m_code = nullptr;
    ECodeMemory m_codeSelected = ECodeMemory::TargetRom;
    uint16_t m_pc = 0;
    uint8_t m_bank = 0;  // PSW & 0x18, the address of R0
    std::array<uint8_t, 4> m_portInput{0xFF, 0xFF, 0xFF, 0xFF};

    uint64_t m_cycles = 0;
    uint64_t m_instructions = 0;
    uint64_t m_interruptsTaken = 0;
    uint64_t m_timerSyncedAt = 0;  // the timers hold their values as of this cycle
    uint64_t m_nextEvent = kNever;

    // Something besides plain execution may be due: an interrupt, the one-instruction delay
    // after RETI or an IE/IP write, idle or power-down mode.
    bool m_attention = false;
    bool m_holdInterrupts = false;
    bool m_inServiceLow = false;
    bool m_inServiceHigh = false;

    uint8_t m_receiveBuffer = 0;
    uint8_t m_transmitByte = 0;
    uint8_t m_receiveByte = 0;
    uint64_t m_transmitDoneAt = kNever;
    uint64_t m_receiveDoneAt = kNever;
    bool m_receiving = false;
    std::deque<uint8_t> m_receiveQueue;
    std::vector<uint8_t> m_serialOutput;
    TSerialSink m_serialSink;

    std::atomic<uint32_t> m_async{0};
    std::mutex m_inputMutex;
    std::vector<uint8_t> m_pendingInput;  // guarded by m_inputMutex

    bool m_stopOnIdle = false;
    CExecTrace m_trace;
    std::vector<uint8_t> m_codeBreakpoints;
    unsigned m_codeBreakpointCount = 0;
    std::array<uint8_t, 256> m_watchIram{};
    std::array<uint8_t, 128> m_watchSfr{};
    std::vector<uint8_t> m_watchXdata;
    unsigned m_watchCount = 0;
    bool m_dataHit = false;
    CStopInfo m_dataHitInfo;
};

}  // namespace Sim
