// Scheduled events and the serial port.
//
// A frame takes its real time on the line: mode 0 one machine cycle per bit, mode 2 64 (32 with
// SMOD) clocks per bit, modes 1 and 3 the bit time of timer 1 (16 or 32 overflows) or timer 2
// (16 overflows), taken from the timer's set-up when the frame starts. TI or RI is set when the
// frame ends. A frame whose baud-rate timer does not run never ends, as on the chip.

#include "mcs51/Mcs51Core.h"
#include "mcs51/Mcs51Sfr.h"

#include <algorithm>

namespace Sim {

void CMcs51Core::ScheduleEvents()
{
    SyncTimers();
    const uint64_t toFlag = CyclesToTimerFlag();
    const uint64_t timerEvent = toFlag == kNever ? kNever : m_cycles + toFlag;
    m_nextEvent = std::min({timerEvent, m_transmitDoneAt, m_receiveDoneAt});
}

void CMcs51Core::ServiceEvents()
{
    SyncTimers();
    if (m_cycles >= m_transmitDoneAt) {
        FinishTransmit();
    }
    if (m_cycles >= m_receiveDoneAt) {
        FinishReceive();
    }
    ScheduleEvents();
    UpdateAttention();
}

uint64_t CMcs51Core::FrameCycles(bool receive) const
{
    const uint8_t scon = m_sfr[Sfr::kScon - 0x80];
    const bool smod = m_sfr[Sfr::kPcon - 0x80] & Sfr::kSmod;
    const unsigned mode = scon >> 6;
    if (mode == 0) {
        return 8;
    }
    const uint64_t bits = mode == 1 ? 10 : 11;
    uint64_t clocksPerBit = 0;
    if (mode == 2) {
        clocksPerBit = smod ? 32 : 64;
    } else {
        const uint8_t t2con = m_sfr[Sfr::kT2con - 0x80];
        if (t2con & (receive ? Sfr::kRclk : Sfr::kTclk)) {
            if (!(t2con & Sfr::kTr2) || (t2con & Sfr::kCt2)) {
                return kNever;
            }
            const unsigned reload =
                unsigned(m_sfr[Sfr::kRcap2h - 0x80] << 8 | m_sfr[Sfr::kRcap2l - 0x80]);
            clocksPerBit = uint64_t(0x10000u - reload) * 2 * 16;
        } else {
            if (!Timer1CountsCycles()) {
                return kNever;
            }
            const uint8_t tmod = m_sfr[Sfr::kTmod - 0x80];
            const uint8_t th1 = m_sfr[Sfr::kTh1 - 0x80];
            const uint64_t period = ((tmod >> 4) & 3) == 2   ? 0x100u - th1
                                    : ((tmod >> 4) & 3) == 1 ? 0x10000u
                                                             : 0x2000u;
            clocksPerBit = period * 12 * (smod ? 16 : 32);
        }
    }
    return (bits * clocksPerBit + 11) / 12;
}

void CMcs51Core::StartTransmit(uint8_t value)
{
    if (m_transmitDoneAt != kNever) {
        FinishTransmit();  // a write during a frame: the earlier byte is not lost
    }
    m_transmitByte = value;
    const uint64_t frame = FrameCycles(false);
    m_transmitDoneAt = frame == kNever ? kNever : m_cycles + frame;
}

void CMcs51Core::FinishTransmit()
{
    m_transmitDoneAt = kNever;
    SfrRef(Sfr::kScon) |= Sfr::kTi;
    if (m_serialSink) {
        m_serialSink(m_transmitByte);
    } else {
        m_serialOutput.push_back(m_transmitByte);
    }
}

// A byte is received only while REN is set and RI is clear, so none is lost to a slow program;
// the ninth bit (RB8) reads as the stop bit, 1.
void CMcs51Core::StartReceive()
{
    const uint8_t scon = SfrRef(Sfr::kScon);
    if (m_receiving || m_receiveQueue.empty() || !(scon & Sfr::kRen) || (scon & Sfr::kRi) ||
        (scon >> 6) == 0) {
        return;
    }
    const uint64_t frame = FrameCycles(true);
    if (frame == kNever) {
        return;
    }
    m_receiving = true;
    m_receiveByte = m_receiveQueue.front();
    m_receiveQueue.pop_front();
    m_receiveDoneAt = m_cycles + frame;
}

void CMcs51Core::FinishReceive()
{
    m_receiving = false;
    m_receiveDoneAt = kNever;
    uint8_t& scon = SfrRef(Sfr::kScon);
    if (scon & Sfr::kRi) {  // the program set RI itself meanwhile: keep the byte for later
        m_receiveQueue.push_front(m_receiveByte);
        return;
    }
    m_receiveBuffer = m_receiveByte;
    scon |= Sfr::kRi | Sfr::kRb8;
}

void CMcs51Core::TakeAsyncInput()
{
    m_async.fetch_and(~uint32_t(kAsyncInput), std::memory_order_acquire);
    {
        std::lock_guard lock(m_inputMutex);
        m_receiveQueue.insert(m_receiveQueue.end(), m_pendingInput.begin(), m_pendingInput.end());
        m_pendingInput.clear();
    }
    StartReceive();
    ScheduleEvents();
}

}  // namespace Sim
