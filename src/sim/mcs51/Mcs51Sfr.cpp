// Side effects of program reads and writes of the SFRs that have them (the others are plain
// bytes, handled inline in Mcs51Access.h).

#include "mcs51/Mcs51Sfr.h"
#include "mcs51/Mcs51Core.h"

#include <bit>

namespace Sim {

uint8_t CMcs51Core::ReadPsw() const
{
    const uint8_t parity = uint8_t(std::popcount(m_sfr[Sfr::kAcc - 0x80]) & 1);
    return uint8_t((m_sfr[Sfr::kPsw - 0x80] & ~Sfr::kParity) | parity);
}

uint8_t CMcs51Core::LoadSfr(uint8_t address)
{
    switch (address) {
    case Sfr::kP0:
    case Sfr::kP1:
    case Sfr::kP2:
    case Sfr::kP3:
        return Pins((address >> 4) & 3);
    case Sfr::kTl0:
    case Sfr::kTl1:
    case Sfr::kTh0:
    case Sfr::kTh1:
    case Sfr::kTl2:
    case Sfr::kTh2:
        SyncTimers();
        return SfrRef(address);
    case Sfr::kSbuf:
        return m_receiveBuffer;
    case Sfr::kPsw:
        return ReadPsw();
    default:
        return SfrRef(address);
    }
}

void CMcs51Core::StoreSfr(uint8_t address, uint8_t value)
{
    switch (address) {
    case Sfr::kPsw:
        // The parity bit is computed from A; the bank bits move R0-R7 at once.
        SfrRef(address) = uint8_t(value & ~Sfr::kParity);
        m_bank = value & Sfr::kRs;
        return;
    case Sfr::kP0:
    case Sfr::kP2:
        SfrRef(address) = value;
        return;
    case Sfr::kP1:
    case Sfr::kP3: {
        const int port = (address >> 4) & 3;
        SyncTimers();
        const uint8_t before = Pins(port);
        SfrRef(address) = value;
        ApplyPinChanges(port, before);
        break;
    }
    case Sfr::kSbuf:
        StartTransmit(value);
        break;
    case Sfr::kIe:
    case Sfr::kIp:
        SfrRef(address) = value;
        m_holdInterrupts = true;  // one more instruction runs before any interrupt
        break;
    case Sfr::kScon:
        SfrRef(address) = value;
        break;
    case Sfr::kTcon:
        SyncTimers();
        SfrRef(address) = value;
        ApplyPinChanges(3, Pins(3));  // a level-triggered request follows its pin
        break;
    case Sfr::kPcon:
        SfrRef(address) = value;
        break;
    default:  // timer registers
        SyncTimers();
        SfrRef(address) = value;
        break;
    }
    // Clearing RI or setting REN lets the next byte in, and so does starting the baud-rate
    // timer when bytes arrived before it ran.
    StartReceive();
    ScheduleEvents();
    UpdateAttention();
}

// Called with the timers synchronised. INT0/INT1 set their request flag on a falling edge, or
// follow the pin when level-triggered; T0/T1/T2 count falling edges; T2EX captures or reloads.
void CMcs51Core::ApplyPinChanges(int port, uint8_t before)
{
    const uint8_t after = Pins(port);
    const uint8_t falling = uint8_t(before & ~after);
    if (port == 3) {
        uint8_t& tcon = SfrRef(Sfr::kTcon);
        const struct {
            uint8_t pin, it, ie;
        } lines[] = {{Sfr::kPinInt0, Sfr::kIt0, Sfr::kIe0}, {Sfr::kPinInt1, Sfr::kIt1, Sfr::kIe1}};
        for (const auto& line : lines) {
            if (tcon & line.it) {
                if (falling & line.pin) {
                    tcon |= line.ie;
                }
            } else {
                tcon = (after & line.pin) ? uint8_t(tcon & ~line.ie) : uint8_t(tcon | line.ie);
            }
        }
        CountPinEdges(0, falling);
    } else if (port == 1) {
        CountPinEdges(falling, 0);
    }
}

}  // namespace Sim
