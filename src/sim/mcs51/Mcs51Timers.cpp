// Timers 0, 1 and 2. They are advanced lazily: only when a program reads or writes one of their
// registers, when a pin they count changes, or when the next flag is due (ScheduleEvents keeps
// that cycle in m_nextEvent), so a running timer costs nothing per instruction.

#include "mcs51/Mcs51Core.h"
#include "mcs51/Mcs51Sfr.h"

#include <algorithm>

namespace Sim {

namespace {

// Adds n counts to timer 0 or 1 in mode 0 (13 bits: TH and the low 5 bits of TL), 1 (16 bits)
// or 2 (TL reloaded from TH); true when it overflowed.
bool CountTimer(uint8_t& tl, uint8_t& th, unsigned mode, uint64_t n)
{
    switch (mode) {
    case 0: {
        const uint64_t total = uint64_t(th << 5 | (tl & 0x1F)) + n;
        tl = uint8_t((tl & 0xE0) | (total & 0x1F));
        th = uint8_t(total >> 5);
        return total > 0x1FFF;
    }
    case 1: {
        const uint64_t total = uint64_t(th << 8 | tl) + n;
        tl = uint8_t(total);
        th = uint8_t(total >> 8);
        return total > 0xFFFF;
    }
    case 2: {
        const uint64_t toOverflow = 0x100u - tl;
        if (n < toOverflow) {
            tl = uint8_t(tl + n);
            return false;
        }
        tl = uint8_t(th + (n - toOverflow) % (0x100u - th));
        return true;
    }
    default:
        return false;
    }
}

bool Count8(uint8_t& reg, uint64_t n)
{
    const uint64_t total = reg + n;
    reg = uint8_t(total);
    return total > 0xFF;
}

uint64_t CountsToOverflow(uint8_t tl, uint8_t th, unsigned mode)
{
    switch (mode) {
    case 0:
        return 0x2000u - unsigned(th << 5 | (tl & 0x1F));
    case 1:
        return 0x10000u - unsigned(th << 8 | tl);
    default:
        return 0x100u - tl;
    }
}

}  // namespace

void CMcs51Core::SyncTimers()
{
    if (m_cycles == m_timerSyncedAt) {
        return;
    }
    const bool raised = AdvanceTimers(m_cycles - m_timerSyncedAt);
    m_timerSyncedAt = m_cycles;
    if (raised) {
        UpdateAttention();
    }
}

bool CMcs51Core::Timer0CountsCycles() const
{
    const uint8_t tmod = m_sfr[Sfr::kTmod - 0x80];
    const uint8_t tcon = m_sfr[Sfr::kTcon - 0x80];
    const bool gateOpen = !(tmod & 0x08) || (Pins(3) & Sfr::kPinInt0);
    return (tcon & Sfr::kTr0) && gateOpen && !(tmod & 0x04);
}

// With timer 0 in mode 3, timer 1 runs whenever it is not in mode 3 itself (TR1 then belongs to
// TH0) and its overflows set no flag: it can only clock the serial port.
bool CMcs51Core::Timer1CountsCycles() const
{
    const uint8_t tmod = m_sfr[Sfr::kTmod - 0x80];
    const uint8_t tcon = m_sfr[Sfr::kTcon - 0x80];
    if ((tmod & 0x30) == 0x30 || (tmod & 0x40)) {
        return false;
    }
    if ((tmod & 0x03) == 0x03) {
        return true;
    }
    const bool gateOpen = !(tmod & 0x80) || (Pins(3) & Sfr::kPinInt1);
    return (tcon & Sfr::kTr1) && gateOpen;
}

bool CMcs51Core::AdvanceTimers(uint64_t cycles)
{
    uint8_t& tcon = SfrRef(Sfr::kTcon);
    const uint8_t tmod = SfrRef(Sfr::kTmod);
    const uint8_t flagsBefore = tcon;
    const unsigned mode0 = tmod & 3;
    const unsigned mode1 = (tmod >> 4) & 3;

    if (mode0 == 3) {
        if (Timer0CountsCycles() && Count8(SfrRef(Sfr::kTl0), cycles)) {
            tcon |= Sfr::kTf0;
        }
        if ((tcon & Sfr::kTr1) && Count8(SfrRef(Sfr::kTh0), cycles)) {
            tcon |= Sfr::kTf1;  // TH0 borrows timer 1's run bit and flag
        }
    } else if (Timer0CountsCycles() &&
               CountTimer(SfrRef(Sfr::kTl0), SfrRef(Sfr::kTh0), mode0, cycles)) {
        tcon |= Sfr::kTf0;
    }
    if (Timer1CountsCycles() && CountTimer(SfrRef(Sfr::kTl1), SfrRef(Sfr::kTh1), mode1, cycles) &&
        mode0 != 3) {
        tcon |= Sfr::kTf1;
    }

    bool raised = tcon != flagsBefore;
    uint8_t& t2con = SfrRef(Sfr::kT2con);
    if ((t2con & Sfr::kTr2) && !(t2con & Sfr::kCt2)) {
        // As a baud-rate generator timer 2 counts at half the oscillator, 6 per machine cycle.
        const bool baud = t2con & (Sfr::kRclk | Sfr::kTclk);
        uint64_t counts = baud ? cycles * 6 : cycles;
        const unsigned value = unsigned(SfrRef(Sfr::kTh2) << 8 | SfrRef(Sfr::kTl2));
        uint64_t next = value + counts;
        bool overflow = next > 0xFFFF;
        if (overflow && (baud || !(t2con & Sfr::kCpRl2))) {
            const unsigned reload = unsigned(SfrRef(Sfr::kRcap2h) << 8 | SfrRef(Sfr::kRcap2l));
            next = reload + (counts - (0x10000u - value)) % (0x10000u - reload);
        }
        SfrRef(Sfr::kTl2) = uint8_t(next);
        SfrRef(Sfr::kTh2) = uint8_t(next >> 8);
        if (overflow && !baud && !(t2con & Sfr::kTf2)) {
            t2con |= Sfr::kTf2;
            raised = true;
        }
    }
    return raised;
}

// Counter mode: one count per falling edge of T0 (P3.4), T1 (P3.5) or T2 (P1.0). A falling
// edge of T2EX (P1.1) with EXEN2 captures (capture mode) or reloads timer 2 and sets EXF2.
void CMcs51Core::CountPinEdges(uint8_t fallingP1, uint8_t fallingP3)
{
    uint8_t& tcon = SfrRef(Sfr::kTcon);
    const uint8_t tmod = SfrRef(Sfr::kTmod);
    const unsigned mode0 = tmod & 3;
    const unsigned mode1 = (tmod >> 4) & 3;
    const bool gate0 = !(tmod & 0x08) || (Pins(3) & Sfr::kPinInt0);
    const bool gate1 = !(tmod & 0x80) || (Pins(3) & Sfr::kPinInt1);
    if ((fallingP3 & Sfr::kPinT0) && (tmod & 0x04) && (tcon & Sfr::kTr0) && gate0) {
        const bool overflow = mode0 == 3
                                  ? Count8(SfrRef(Sfr::kTl0), 1)
                                  : CountTimer(SfrRef(Sfr::kTl0), SfrRef(Sfr::kTh0), mode0, 1);
        if (overflow) {
            tcon |= Sfr::kTf0;
        }
    }
    const bool timer1Runs = mode0 == 3 || ((tcon & Sfr::kTr1) && gate1);
    if ((fallingP3 & Sfr::kPinT1) && (tmod & 0x40) && mode1 != 3 && timer1Runs) {
        if (CountTimer(SfrRef(Sfr::kTl1), SfrRef(Sfr::kTh1), mode1, 1) && mode0 != 3) {
            tcon |= Sfr::kTf1;
        }
    }
    uint8_t& t2con = SfrRef(Sfr::kT2con);
    const unsigned reload = unsigned(SfrRef(Sfr::kRcap2h) << 8 | SfrRef(Sfr::kRcap2l));
    const bool baud = t2con & (Sfr::kRclk | Sfr::kTclk);
    if ((fallingP1 & Sfr::kPinT2) && (t2con & Sfr::kTr2) && (t2con & Sfr::kCt2)) {
        unsigned value = unsigned(SfrRef(Sfr::kTh2) << 8 | SfrRef(Sfr::kTl2)) + 1;
        if (value > 0xFFFF) {
            value = (baud || !(t2con & Sfr::kCpRl2)) ? reload : 0;
            if (!baud) {
                t2con |= Sfr::kTf2;
            }
        }
        SfrRef(Sfr::kTl2) = uint8_t(value);
        SfrRef(Sfr::kTh2) = uint8_t(value >> 8);
    }
    if ((fallingP1 & Sfr::kPinT2ex) && (t2con & Sfr::kExen2) && !baud) {
        if (t2con & Sfr::kCpRl2) {
            SfrRef(Sfr::kRcap2l) = SfrRef(Sfr::kTl2);
            SfrRef(Sfr::kRcap2h) = SfrRef(Sfr::kTh2);
        } else {
            SfrRef(Sfr::kTl2) = SfrRef(Sfr::kRcap2l);
            SfrRef(Sfr::kTh2) = SfrRef(Sfr::kRcap2h);
        }
        t2con |= Sfr::kExf2;
    }
}

// Machine cycles until the next timer flag goes from 0 to 1 (timers synchronised). A flag that
// is already set needs no event: further overflows change only the counts, which are computed
// when read.
uint64_t CMcs51Core::CyclesToTimerFlag() const
{
    const uint8_t tcon = m_sfr[Sfr::kTcon - 0x80];
    const uint8_t tmod = m_sfr[Sfr::kTmod - 0x80];
    const uint8_t tl0 = m_sfr[Sfr::kTl0 - 0x80];
    const uint8_t th0 = m_sfr[Sfr::kTh0 - 0x80];
    const unsigned mode0 = tmod & 3;
    uint64_t best = kNever;
    if (!(tcon & Sfr::kTf0) && Timer0CountsCycles()) {
        best = std::min(best, mode0 == 3 ? 0x100u - tl0 : CountsToOverflow(tl0, th0, mode0));
    }
    if (!(tcon & Sfr::kTf1)) {
        if (mode0 == 3) {
            if (tcon & Sfr::kTr1) {
                best = std::min<uint64_t>(best, 0x100u - th0);
            }
        } else if (Timer1CountsCycles()) {
            best = std::min(best, CountsToOverflow(m_sfr[Sfr::kTl1 - 0x80], m_sfr[Sfr::kTh1 - 0x80],
                                                   (tmod >> 4) & 3));
        }
    }
    const uint8_t t2con = m_sfr[Sfr::kT2con - 0x80];
    if ((t2con & Sfr::kTr2) && !(t2con & (Sfr::kCt2 | Sfr::kTf2 | Sfr::kRclk | Sfr::kTclk))) {
        const unsigned value = unsigned(m_sfr[Sfr::kTh2 - 0x80] << 8 | m_sfr[Sfr::kTl2 - 0x80]);
        best = std::min<uint64_t>(best, 0x10000u - value);
    }
    return best;
}

}  // namespace Sim
