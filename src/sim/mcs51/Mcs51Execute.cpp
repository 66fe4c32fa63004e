// The run loop. The instruction set (Mcs51Instructions.h) is included here so that the compiler
// inlines each opcode's handler into the dispatch switch of the loop.

#include "mcs51/Mcs51Instructions.h"

// One case per opcode; its handler knows its length and cycles as constants.
#define KORVAN_OP(n)                                                                               \
    case (n): {                                                                                    \
        const int32_t next = ExecuteOp<kWatch, (n)>(pc);                                          \
        if (next >= 0) {                                                                           \
            cycles += kInstructionCycles[(n)];                                                     \
        }                                                                                          \
        return next;                                                                               \
    }
// The base grows by 4, 16 and 64, so the four KORVAN_OP64 uses in Dispatch make one case for each
// of the 256 opcodes.
#define KORVAN_OP4(n) KORVAN_OP(n) KORVAN_OP((n) + 1) KORVAN_OP((n) + 2) KORVAN_OP((n) + 3)
#define KORVAN_OP16(n) KORVAN_OP4(n) KORVAN_OP4((n) + 4) KORVAN_OP4((n) + 8) KORVAN_OP4((n) + 12)
#define KORVAN_OP64(n)                                                                             \
    KORVAN_OP16(n) KORVAN_OP16((n) + 16) KORVAN_OP16((n) + 32) KORVAN_OP16((n) + 48)

namespace Sim {

// Chooses one of four loop instances once per call, so data breakpoints and tracing cost nothing
// per instruction when they are off.
CStopInfo CMcs51Core::Run(uint64_t maxInstructions, EStartBreakpoint atStart)
{
    const bool passStart = atStart == EStartBreakpoint::Pass;
    if (m_trace.Active()) {
        return m_watchCount != 0 ? RunLoop<true, true>(maxInstructions, passStart)
                                 : RunLoop<false, true>(maxInstructions, passStart);
    }
    return m_watchCount != 0 ? RunLoop<true, false>(maxInstructions, passStart)
                             : RunLoop<false, false>(maxInstructions, passStart);
}

template <bool kWatch>
[[gnu::always_inline]] inline int32_t CMcs51Core::Dispatch(uint8_t op, uint16_t pc,
                                                           uint64_t& cycles)
{
    // cycles changes only when the handler returns an address, so an instruction that refuses to
    // run takes no time.
    switch (op) {
        KORVAN_OP64(0x00)
        KORVAN_OP64(0x40)
        KORVAN_OP64(0x80)
        KORVAN_OP64(0xC0)
    }
    return kIllegalStop;
}

// The PC and the cycle count live in registers here: the members are only stored, after each
// instruction, for the handlers, the event service and the stop to read; they are reloaded
// after the interrupt and idle logic, the only code that changes them.
template <bool kWatch, bool kTrace>
CStopInfo CMcs51Core::RunLoop(uint64_t maxInstructions, bool passStart)
{
    const uint16_t startPc = m_pc;
    const bool breakpoints = m_codeBreakpointCount != 0;
    const uint8_t* const code = m_code;
    uint16_t pc = m_pc;
    uint64_t cycles = m_cycles;
    uint64_t done = 0;
    auto stop = [&](EStopReason reason) {
        m_instructions += done;
        return MakeStop(reason, done);
    };
    for (;;) {
        // Tested first, so a limit of 0 returns at once and leaves a pending stop request or
        // interrupt for a later call.
        if (done >= maxInstructions) {
            return stop(EStopReason::CountReached);
        }
        // The relaxed load keeps the usual path cheap. A stop clears only its own bit and returns
        // before input is collected, so the input bit survives for the next run.
        if (m_async.load(std::memory_order_relaxed) != 0) {
            if (m_async.load(std::memory_order_acquire) & kAsyncStop) {
                m_async.fetch_and(~uint32_t(kAsyncStop), std::memory_order_relaxed);
                return stop(EStopReason::StopRequest);
            }
            TakeAsyncInput();
        }
        if (m_attention) {
            if (!HandleAttention()) {
                return stop(EStopReason::Halted);
            }
            pc = m_pc;
            cycles = m_cycles;
        }
        // Checked after the interrupt logic, which may have moved pc. Pass skips only the very
        // first fetch: a loop that comes back to startPc stops there, because done is no longer 0.
        if (breakpoints && m_codeBreakpoints[pc] != 0 &&
            (done != 0 || pc != startPc || !passStart)) {
            return stop(EStopReason::CodeBreakpoint);
        }
        const uint8_t op = code[pc];
        const int32_t next = Dispatch<kWatch>(op, pc, cycles);
        // Neither m_pc nor done has moved, so the stop reports the address of the refused
        // instruction and does not count it.
        if (next < 0) {
            return stop(next == kIllegalStop ? EStopReason::IllegalInstruction
                                             : EStopReason::Idle);
        }
        const uint16_t from = pc;
        pc = uint16_t(next);
        m_pc = pc;
        m_cycles = cycles;
        ++done;
        if constexpr (kTrace) {
            NoteTrace(from, op);
        }
        // An event due within an instruction is serviced after it: with m_nextEvent at 101, an
        // instruction running from cycle 100 to 102 has it serviced at 102.
        if (cycles >= m_nextEvent) {
            ServiceEvents();
        }
        if constexpr (kWatch) {
            // The access has been made and its instruction counted, so the next run continues
            // behind it. The flag must be cleared here or that run would stop again without a new
            // access.
            if (m_dataHit) {
                m_dataHit = false;
                return stop(EStopReason::DataBreakpoint);
            }
        }
    }
}

// Runs after m_pc and m_cycles are stored: pc is the finished instruction and m_pc its successor.
// A trace with hits must also have ways, and one with flow must have marks, as these are used
// without a test.
void CMcs51Core::NoteTrace(uint16_t pc, uint8_t op)
{
    if (m_trace.hits) {
        ++m_trace.hits[pc];
        // Only addresses are compared, so a taken jump to the very next instruction counts as
        // kWentOn. The bits add up, and a conditional jump seen going both ways has both.
        m_trace.ways[pc] |= m_pc == uint16_t(pc + kInstructionLength[op]) ? kWentOn : kBranched;
    }
    if (!m_trace.flow) {
        return;
    }
    switch (kFlowKinds[op]) {
    case EFlowKind::Call:
        m_trace.flow->OnCall(m_pc, SfrRef(Sfr::kSp), m_cycles);
        break;
    case EFlowKind::Return:
        // The return has popped two bytes; adding 2 gives the same SP that OnCall saw. A call made
        // at SP 0x07 reports 0x09, and its return, back at 0x07, reports 0x09 again.
        m_trace.flow->OnReturn(uint8_t(SfrRef(Sfr::kSp) + 2), m_cycles);
        break;
    case EFlowKind::None:
        // Calls and returns have their own events, so only other instructions that reach a marked
        // address report an arrival.
        if (m_trace.marks[m_pc]) {
            m_trace.flow->OnArrival(m_pc, m_cycles);
        }
        break;
    }
}

void CMcs51Core::NoteAccess(EDataSpace space, uint16_t address, uint8_t access)
{
    // Later accesses of the same instruction must not replace the first.
    if (m_dataHit) {
        return;
    }
    m_dataHit = true;
    m_dataHitInfo.space = space;
    m_dataHitInfo.address = address;
    m_dataHitInfo.access = access;
}

void CMcs51Core::AddToAcc(uint8_t value, bool carryIn)
{
    const unsigned a = Acc();
    const unsigned c = carryIn ? 1 : 0;
    const unsigned sum = a + value + c;
    const bool carry = sum > 0xFF;
    const bool carry3 = (a & 0x0F) + (value & 0x0F) + c > 0x0F;
    // OV is set when the carries out of bits 6 and 7 differ. 0x7F + 0x01 gives 0x80 with a carry
    // out of bit 6 only, so OV is set and CY is clear.
    const bool carry6 = (a & 0x7F) + (value & 0x7F) + c > 0x7F;
    Psw() = uint8_t((Psw() & ~(Sfr::kCy | Sfr::kAc | Sfr::kOv)) | (carry ? Sfr::kCy : 0) |
                    (carry3 ? Sfr::kAc : 0) | (carry != carry6 ? Sfr::kOv : 0));
    Acc() = uint8_t(sum);
}

void CMcs51Core::SubtractFromAcc(uint8_t value)
{
    // Signed values let a borrow show as a result below 0. For 0x80 - 0x01 only the lower parts
    // borrow, so A becomes 0x7F with AC and OV set and CY clear.
    const int a = Acc();
    const int c = Carry() ? 1 : 0;
    const bool borrow = a - value - c < 0;
    const bool borrow3 = (a & 0x0F) - (value & 0x0F) - c < 0;
    const bool borrow6 = (a & 0x7F) - (value & 0x7F) - c < 0;
    Psw() = uint8_t((Psw() & ~(Sfr::kCy | Sfr::kAc | Sfr::kOv)) | (borrow ? Sfr::kCy : 0) |
                    (borrow3 ? Sfr::kAc : 0) | (borrow != borrow6 ? Sfr::kOv : 0));
    Acc() = uint8_t(a - value - c);
}

// DA A after an addition: each nibble above 9 (or with its carry set) gets 6 added; a carry out
// of either step sets CY, which DA never clears.
void CMcs51Core::DecimalAdjust()
{
    // Wider than a byte so that a carry can be seen. After 0x99 + 0x01, A is 0x9A: the low step
    // gives 0xA0, the high step 0x100, which leaves 0x00 with CY set.
    unsigned a = Acc();
    bool carry = Carry();
    if ((a & 0x0F) > 9 || (Psw() & Sfr::kAc)) {
        a += 0x06;
        // This carry also forces the high step: 0xFA wraps to 0x00 here and then becomes 0x60.
        carry = carry || a > 0xFF;
        a &= 0xFF;
    }
    if ((a & 0xF0) > 0x90 || carry) {
        a += 0x60;
        carry = carry || a > 0xFF;
        a &= 0xFF;
    }
    Acc() = uint8_t(a);
    SetCarry(carry);
}

}  // namespace Sim

#undef KORVAN_OP64
#undef KORVAN_OP16
#undef KORVAN_OP4
#undef KORVAN_OP
