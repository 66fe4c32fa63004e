// The interrupt system (two priority levels, RETI rules) and the idle and power-down modes.

#include "mcs51/Mcs51Core.h"
#include "mcs51/Mcs51Sfr.h"

#include <bit>

namespace Sim {

// Requests in IE/IP bit order, which is also the polling order within a level:
// IE0, TF0, IE1, TF1, RI|TI, TF2|EXF2.
uint8_t CMcs51Core::PendingSources() const
{
    const uint8_t tcon = m_sfr[Sfr::kTcon - 0x80];
    const uint8_t scon = m_sfr[Sfr::kScon - 0x80];
    const uint8_t t2con = m_sfr[Sfr::kT2con - 0x80];
    uint8_t sources = 0;
    if (tcon & Sfr::kIe0) {
        sources |= 0x01;
    }
    if (tcon & Sfr::kTf0) {
        sources |= 0x02;
    }
    if (tcon & Sfr::kIe1) {
        sources |= 0x04;
    }
    if (tcon & Sfr::kTf1) {
        sources |= 0x08;
    }
    if (scon & (Sfr::kRi | Sfr::kTi)) {
        sources |= 0x10;
    }
    if (t2con & (Sfr::kTf2 | Sfr::kExf2)) {
        sources |= 0x20;
    }
    return sources;
}

namespace {

// The requests that may be taken now: high-priority ones unless a high-priority routine runs,
// low-priority ones only when no routine runs.
uint8_t AcceptableRequests(uint8_t requests, uint8_t ip, bool inServiceLow, bool inServiceHigh)
{
    if (inServiceHigh) {
        return 0;
    }
    if (requests & ip) {
        return requests & ip;
    }
    return inServiceLow ? 0 : requests;
}

}  // namespace

void CMcs51Core::UpdateAttention()
{
    const uint8_t ie = m_sfr[Sfr::kIe - 0x80];
    const uint8_t requests = (ie & Sfr::kEa) ? uint8_t(PendingSources() & ie & 0x3F) : 0;
    const bool interrupt =
        AcceptableRequests(requests, m_sfr[Sfr::kIp - 0x80], m_inServiceLow, m_inServiceHigh) != 0;
    const bool sleeping = m_sfr[Sfr::kPcon - 0x80] & (Sfr::kIdl | Sfr::kPd);
    m_attention = interrupt || m_holdInterrupts || sleeping;
}

// Between two instructions; false when the core can go no further (power-down, or idle with
// no event left that could wake it).
bool CMcs51Core::HandleAttention()
{
    if (m_holdInterrupts) {
        m_holdInterrupts = false;
        UpdateAttention();
        return true;
    }
    if (TryInterrupt()) {
        return true;
    }
    const uint8_t pcon = SfrRef(Sfr::kPcon);
    if (pcon & Sfr::kPd) {
        return false;
    }
    if (pcon & Sfr::kIdl) {
        // Idle: the clock runs on for the peripherals until an interrupt wakes the core.
        while (m_nextEvent != kNever) {
            m_cycles = m_nextEvent;
            ServiceEvents();
            if (TryInterrupt()) {
                return true;
            }
        }
        return false;
    }
    UpdateAttention();
    return true;
}

// The hardware LCALL: 2 machine cycles, no instruction. Timer and edge-triggered external
// flags are cleared by it; the serial and timer 2 flags are left to the routine.
bool CMcs51Core::TryInterrupt()
{
    const uint8_t ie = SfrRef(Sfr::kIe);
    if (!(ie & Sfr::kEa)) {
        return false;
    }
    const uint8_t requests = PendingSources() & ie & 0x3F;
    const uint8_t ip = SfrRef(Sfr::kIp);
    const uint8_t acceptable = AcceptableRequests(requests, ip, m_inServiceLow, m_inServiceHigh);
    if (acceptable == 0) {
        return false;
    }
    const int source = std::countr_zero(acceptable);
    uint8_t& tcon = SfrRef(Sfr::kTcon);
    switch (source) {
    case 0:
        if (tcon & Sfr::kIt0) {
            tcon &= uint8_t(~Sfr::kIe0);
        }
        break;
    case 1:
        tcon &= uint8_t(~Sfr::kTf0);
        break;
    case 2:
        if (tcon & Sfr::kIt1) {
            tcon &= uint8_t(~Sfr::kIe1);
        }
        break;
    case 3:
        tcon &= uint8_t(~Sfr::kTf1);
        break;
    default:
        break;
    }
    if (ip & (1u << source)) {
        m_inServiceHigh = true;
    } else {
        m_inServiceLow = true;
    }
    uint8_t& sp = SfrRef(Sfr::kSp);
    m_iram[++sp] = uint8_t(m_pc);
    m_iram[++sp] = uint8_t(m_pc >> 8);
    m_pc = uint16_t(0x03 + 8 * source);
    if (m_trace.flow) {
        m_trace.flow->OnCall(m_pc, sp, m_cycles);
    }
    SfrRef(Sfr::kPcon) &= uint8_t(~Sfr::kIdl);
    ++m_interruptsTaken;
    m_cycles += 2;
    ScheduleEvents();  // a cleared timer flag may need its next event
    if (m_cycles >= m_nextEvent) {
        ServiceEvents();
    }
    UpdateAttention();
    return true;
}

void CMcs51Core::ReturnFromInterrupt()
{
    if (m_inServiceHigh) {
        m_inServiceHigh = false;
    } else {
        m_inServiceLow = false;
    }
    m_holdInterrupts = true;
    m_attention = true;
}

}  // namespace Sim
