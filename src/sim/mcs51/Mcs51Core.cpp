/*
 * Holds the part of the core that its owner uses between runs: reset, breakpoints, debugger
 * access, code loading, serial queues and port pins. Breakpoints are one byte per address plus a
 * count of the set ones, and the run loop looks at the counts to leave out checks it does not
 * need. WriteSfr and SetPortInput end by rescheduling events and updating the attention state, so
 * that the next run acts on the change. Stop requests and serial input may come from other threads
 * and are announced through bits in m_async.
 */
#include "mcs51/Mcs51Core.h"

#include "mcs51/Mcs51Sfr.h"

#include <cstdio>

namespace Sim {

namespace {

const char* SpaceName(EDataSpace space)
{
    switch (space) {
    case EDataSpace::Iram:
        return "iram";
    case EDataSpace::Sfr:
        return "sfr";
    case EDataSpace::Xdata:
        return "xdata";
    }
    return "?";
}

}  // namespace

std::string DescribeStop(const CStopInfo& stop)
{
    char text[128];
    switch (stop.reason) {
    case EStopReason::CountReached:
        std::snprintf(text, sizeof text, "instruction count reached at %04x", stop.pc);
        break;
    case EStopReason::Idle:
        std::snprintf(text, sizeof text, "idle loop at %04x", stop.pc);
        break;
    case EStopReason::IllegalInstruction:
        std::snprintf(text, sizeof text, "illegal instruction at %04x", stop.pc);
        break;
    case EStopReason::CodeBreakpoint:
        std::snprintf(text, sizeof text, "breakpoint at %04x", stop.pc);
        break;
    case EStopReason::DataBreakpoint:
        std::snprintf(text, sizeof text, "data breakpoint: %s of %s %04x, stopped at %04x",
                      (stop.access & kAccessWrite) ? "write" : "read", SpaceName(stop.space),
                      stop.address, stop.pc);
        break;
    case EStopReason::StopRequest:
        std::snprintf(text, sizeof text, "stopped at %04x", stop.pc);
        break;
    case EStopReason::Halted:
        std::snprintf(text, sizeof text, "halted in power-down or idle mode at %04x", stop.pc);
        break;
    }
    return text;
}

CMcs51Core::CMcs51Core()
    : m_xdata(0x10000, 0),
      m_codeMemories{std::vector<uint8_t>(0x10000, 0), std::vector<uint8_t>(0x10000, 0)},
      m_codeBreakpoints(0x10000, 0),
      m_watchXdata(0x10000, 0)
{
    SelectCodeMemory(ECodeMemory::TargetRom);
    Reset();
}

// Queued serial input, collected serial output, external pin levels, the selected code memory and
// a pending stop request are not touched here either.
void CMcs51Core::Reset()
{
    m_sfr.fill(0);
    for (uint8_t port : {Sfr::kP0, Sfr::kP1, Sfr::kP2, Sfr::kP3}) {
        SfrRef(port) = 0xFF;
    }
    // The stack grows upwards and SP is incremented before a byte is stored, so the first push
    // lands at 0x08.
    SfrRef(Sfr::kSp) = 0x07;
    m_pc = 0;
    m_bank = 0;
    m_cycles = 0;
    m_instructions = 0;
    m_interruptsTaken = 0;
    m_timerSyncedAt = 0;
    m_nextEvent = kNever;
    m_holdInterrupts = false;
    m_inServiceLow = false;
    m_inServiceHigh = false;
    m_receiveBuffer = 0;
    m_transmitDoneAt = kNever;
    m_receiveDoneAt = kNever;
    m_receiving = false;
    m_dataHit = false;
    // Comes last so that it works from the cleared state, not from what the previous program left.
    UpdateAttention();
}

void CMcs51Core::RequestStop()
{
    m_async.fetch_or(kAsyncStop, std::memory_order_relaxed);
}

void CMcs51Core::ClearStopRequest()
{
    m_async.fetch_and(~uint32_t(kAsyncStop), std::memory_order_relaxed);
}

void CMcs51Core::SetCodeBreakpoint(uint16_t address, bool enabled)
{
    uint8_t& slot = m_codeBreakpoints[address];
    // Only a real change moves the count: setting an address twice counts once, and clearing an
    // unset one counts nothing. A count that drifted to 0 would make the run loop ignore
    // breakpoints that are still set.
    if (enabled && slot == 0) {
        ++m_codeBreakpointCount;
    } else if (!enabled && slot != 0) {
        --m_codeBreakpointCount;
    }
    slot = enabled ? 1 : 0;
}

void CMcs51Core::ClearCodeBreakpoints()
{
    std::fill(m_codeBreakpoints.begin(), m_codeBreakpoints.end(), 0);
    m_codeBreakpointCount = 0;
}

void CMcs51Core::SetDataBreakpoint(EDataSpace space, uint16_t address, uint8_t access)
{
    uint8_t* slot = nullptr;
    // An address outside its space leaves slot null and the call does nothing, as for Sfr 0x7F.
    // Sfr 0x90 uses index 0x10.
    if (space == EDataSpace::Iram && address <= 0xFF) {
        slot = &m_watchIram[address];
    } else if (space == EDataSpace::Sfr && address >= 0x80 && address <= 0xFF) {
        slot = &m_watchSfr[address - 0x80];
    } else if (space == EDataSpace::Xdata) {
        slot = &m_watchXdata[address];
    }
    if (!slot) {
        return;
    }
    // Other bits are dropped before the tests against 0, so a mask of 4 removes the breakpoint.
    // Going from read to write keeps the count.
    access &= kAccessRead | kAccessWrite;
    if (*slot == 0 && access != 0) {
        ++m_watchCount;
    } else if (*slot != 0 && access == 0) {
        --m_watchCount;
    }
    *slot = access;
}

void CMcs51Core::ClearDataBreakpoints()
{
    m_watchIram.fill(0);
    m_watchSfr.fill(0);
    std::fill(m_watchXdata.begin(), m_watchXdata.end(), 0);
    m_watchCount = 0;
}

uint8_t CMcs51Core::ReadSfr(uint8_t address)
{
    if (address < 0x80) {
        return 0;
    }
    // Timer registers are only brought up to date on demand; without this a read could return the
    // values of an earlier cycle.
    SyncTimers();
    if (address == Sfr::kSbuf) {
        return m_receiveBuffer;
    }
    if (address == Sfr::kPsw) {
        return ReadPsw();
    }
    return SfrRef(address);
}

void CMcs51Core::WriteSfr(uint8_t address, uint8_t value)
{
    if (address < 0x80) {
        return;
    }
    if (address == Sfr::kSbuf) {
        m_receiveBuffer = value;
        return;
    }
    const bool hold = m_holdInterrupts;  // only the program's own IE/IP writes delay interrupts
    StoreSfr(address, value);
    m_holdInterrupts = hold;
    // The write may have moved the next timer or serial event or enabled an interrupt, and the run
    // loop looks only at the results of these two calls.
    ScheduleEvents();
    UpdateAttention();
}

uint8_t CMcs51Core::ReadCode(ECodeMemory memory, uint16_t address) const
{
    return m_codeMemories[size_t(memory)][address];
}

void CMcs51Core::WriteCode(ECodeMemory memory, uint16_t address, uint8_t value)
{
    m_codeMemories[size_t(memory)][address] = value;
}

void CMcs51Core::LoadCode(ECodeMemory memory, uint16_t address, std::span<const uint8_t> bytes)
{
    std::vector<uint8_t>& code = m_codeMemories[size_t(memory)];
    for (uint8_t byte : bytes) {
        code[address++] = byte;
    }
}

void CMcs51Core::SelectCodeMemory(ECodeMemory memory)
{
    m_codeSelected = memory;
    // WriteCode and LoadCode change bytes in place, so this pointer stays valid after them.
    m_code = m_codeMemories[size_t(memory)].data();
}

std::vector<uint8_t> CMcs51Core::TakeSerialOutput()
{
    std::vector<uint8_t> out;
    out.swap(m_serialOutput);
    return out;
}

void CMcs51Core::FeedSerialInput(std::span<const uint8_t> bytes)
{
    if (bytes.empty()) {
        return;
    }
    {
        std::lock_guard lock(m_inputMutex);
        m_pendingInput.insert(m_pendingInput.end(), bytes.begin(), bytes.end());
    }
    // The bit is set after the bytes are queued. Release order pairs with the acquire load in
    // RunLoop, which then collects them.
    m_async.fetch_or(kAsyncInput, std::memory_order_release);
}

size_t CMcs51Core::SerialInputBacklog()
{
    // The lock protects m_pendingInput only; m_receiveQueue has no lock, which is why other
    // threads must not call this.
    std::lock_guard lock(m_inputMutex);
    return m_receiveQueue.size() + m_pendingInput.size();
}

void CMcs51Core::SetPortInput(int port, uint8_t levels)
{
    if (port < 0 || port > 3) {
        return;
    }
    // Cycles already run are accounted for under the old levels first. The old pins are then read
    // before the new levels are stored, since an edge can only be found by comparing both.
    SyncTimers();
    const uint8_t before = Pins(port);
    m_portInput[size_t(port)] = levels;
    ApplyPinChanges(port, before);
    ScheduleEvents();
    UpdateAttention();
}

void CMcs51Core::SetDptr(uint16_t value)
{
    // Goes past StoreSfr, so no SFR side effects or Sfr breakpoints apply. 0x1234 puts 0x34 in DPL
    // and 0x12 in DPH.
    SfrRef(Sfr::kDpl) = uint8_t(value);
    SfrRef(Sfr::kDph) = uint8_t(value >> 8);
}

CStopInfo CMcs51Core::MakeStop(EStopReason reason, uint64_t instructions) const
{
    CStopInfo stop;
    stop.reason = reason;
    stop.pc = m_pc;
    stop.instructions = instructions;
    // m_dataHitInfo keeps its last contents, so copying it for other reasons would report an old
    // access.
    if (reason == EStopReason::DataBreakpoint) {
        stop.space = m_dataHitInfo.space;
        stop.address = m_dataHitInfo.address;
        stop.access = m_dataHitInfo.access;
    }
    return stop;
}

}  // namespace Sim
