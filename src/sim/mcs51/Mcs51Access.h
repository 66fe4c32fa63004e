/*
 * Carries the core's reads and writes of internal RAM, SFRs, single bits, external memory and the
 * stack. A direct address below 0x80 goes to RAM and one from 0x80 up to the SFRs, where the hook
 * tables choose between the plain byte and LoadSfr or StoreSfr. Bit and stack accesses are built
 * on the byte accesses and so get their watch checks, which call NoteAccess before the byte is
 * read or written.
 */
#pragma once

// Operand accesses of the instructions; private to the core (included by Mcs51Execute.cpp).
// With kWatch the data-breakpoint tables are consulted; without it the accesses are bare.

#include "mcs51/Mcs51Core.h"
#include "mcs51/Mcs51Sfr.h"

namespace Sim {

namespace Detail {

// SFRs whose program reads or writes have side effects or derived values; the others are plain
// bytes in the SFR array and take the fast path.
constexpr std::array<bool, 128> MakeReadHooks()
{
    std::array<bool, 128> hooks{};
    // PSW is here because its parity bit follows the accumulator, while a direct store to ACC
    // changes only ACC's own byte.
    for (uint8_t a : {Sfr::kP0, Sfr::kP1, Sfr::kP2, Sfr::kP3, Sfr::kTl0, Sfr::kTl1, Sfr::kTh0,
                      Sfr::kTh1, Sfr::kTl2, Sfr::kTh2, Sfr::kSbuf, Sfr::kPsw}) {
        hooks[a - 0x80] = true;
    }
    return hooks;
}

constexpr std::array<bool, 128> MakeWriteHooks()
{
    std::array<bool, 128> hooks{};
    // The two tables differ: TCON, for one, is read straight from m_sfr but written through
    // StoreSfr.
    for (uint8_t a :
         {Sfr::kP0,  Sfr::kP1,    Sfr::kP2,     Sfr::kP3,     Sfr::kPcon, Sfr::kTcon, Sfr::kTmod,
          Sfr::kTl0, Sfr::kTl1,   Sfr::kTh0,    Sfr::kTh1,    Sfr::kScon, Sfr::kSbuf, Sfr::kIe,
          Sfr::kIp,  Sfr::kT2con, Sfr::kRcap2l, Sfr::kRcap2h, Sfr::kTl2,  Sfr::kTh2,  Sfr::kPsw}) {
        hooks[a - 0x80] = true;
    }
    return hooks;
}

inline constexpr std::array<bool, 128> kSfrReadHooks = MakeReadHooks();
inline constexpr std::array<bool, 128> kSfrWriteHooks = MakeWriteHooks();

inline bool IsPort(uint8_t address)
{
    // The ports sit at 0x80, 0x90, 0xA0 and 0xB0, which differ only in the two bits that 0xCF
    // masks out. 0xB0 gives 0x80 and matches; 0x98 gives 0x88 and does not.
    return (address & 0xCF) == 0x80;
}

}  // namespace Detail

// Takes the whole range 0x00-0xFF as RAM; the split between RAM and SFRs belongs to LoadDirect and
// StoreDirect.
template <bool kWatch> inline uint8_t CMcs51Core::LoadIram(uint8_t address)
{
    if constexpr (kWatch) {
        if (m_watchIram[address] & kAccessRead) {
            NoteAccess(EDataSpace::Iram, address, kAccessRead);
        }
    }
    return m_iram[address];
}

template <bool kWatch> inline void CMcs51Core::StoreIram(uint8_t address, uint8_t value)
{
    if constexpr (kWatch) {
        if (m_watchIram[address] & kAccessWrite) {
            NoteAccess(EDataSpace::Iram, address, kAccessWrite);
        }
    }
    m_iram[address] = value;
}

template <bool kWatch> inline uint8_t CMcs51Core::LoadDirect(uint8_t address)
{
    if (address < 0x80) {
        return LoadIram<kWatch>(address);
    }
    // Checked ahead of the hook table, so a watch covers plain and hooked registers alike.
    if constexpr (kWatch) {
        if (m_watchSfr[address - 0x80] & kAccessRead) {
            NoteAccess(EDataSpace::Sfr, address, kAccessRead);
        }
    }
    if (!Detail::kSfrReadHooks[address - 0x80]) {
        return m_sfr[address - 0x80];
    }
    return LoadSfr(address);
}

// For read-modify-write use: reading the pins instead would copy a pin pulled low from outside
// into the latch on the write back. Addresses other than ports read as in LoadDirect.
template <bool kWatch> inline uint8_t CMcs51Core::LoadDirectLatch(uint8_t address)
{
    if (address >= 0x80 && Detail::IsPort(address)) {
        if constexpr (kWatch) {
            if (m_watchSfr[address - 0x80] & kAccessRead) {
                NoteAccess(EDataSpace::Sfr, address, kAccessRead);
            }
        }
        return m_sfr[address - 0x80];
    }
    return LoadDirect<kWatch>(address);
}

template <bool kWatch> inline void CMcs51Core::StoreDirect(uint8_t address, uint8_t value)
{
    if (address < 0x80) {
        StoreIram<kWatch>(address, value);
        return;
    }
    if constexpr (kWatch) {
        if (m_watchSfr[address - 0x80] & kAccessWrite) {
            NoteAccess(EDataSpace::Sfr, address, kAccessWrite);
        }
    }
    // Storing a hooked register directly would skip the side effects that StoreSfr is there for.
    if (!Detail::kSfrWriteHooks[address - 0x80]) {
        m_sfr[address - 0x80] = value;
    } else {
        StoreSfr(address, value);
    }
}

// Bits 0x00-0x7F live in RAM bytes 0x20-0x2F, bits 0x80-0xFF in the SFRs at multiples of 8.
template <bool kWatch> inline bool CMcs51Core::LoadBit(uint8_t bit)
{
    // Bit 0x2B is bit 3 of RAM byte 0x25 (0x20 + 5); bit 0xD7 is bit 7 of the SFR at 0xD0.
    const uint8_t byte =
        bit < 0x80 ? LoadIram<kWatch>(uint8_t(0x20 + (bit >> 3))) : LoadDirect<kWatch>(bit & 0xF8);
    return (byte >> (bit & 7)) & 1;
}

// A bit write reads the byte (a port's latch, not its pins) and writes it back.
template <bool kWatch> inline void CMcs51Core::StoreBit(uint8_t bit, bool value)
{
    const uint8_t mask = uint8_t(1 << (bit & 7));
    const uint8_t address = bit < 0x80 ? uint8_t(0x20 + (bit >> 3)) : uint8_t(bit & 0xF8);
    // With kWatch a bit write therefore counts as a read and then a write of the whole byte, and
    // can trip either kind of watch.
    const uint8_t byte = LoadDirectLatch<kWatch>(address);
    StoreDirect<kWatch>(address, value ? uint8_t(byte | mask) : uint8_t(byte & ~mask));
}

template <bool kWatch> inline uint8_t CMcs51Core::LoadXdata(uint16_t address)
{
    if constexpr (kWatch) {
        if (m_watchXdata[address] & kAccessRead) {
            NoteAccess(EDataSpace::Xdata, address, kAccessRead);
        }
    }
    return m_xdata[address];
}

template <bool kWatch> inline void CMcs51Core::StoreXdata(uint16_t address, uint8_t value)
{
    if constexpr (kWatch) {
        if (m_watchXdata[address] & kAccessWrite) {
            NoteAccess(EDataSpace::Xdata, address, kAccessWrite);
        }
    }
    m_xdata[address] = value;
}

template <bool kWatch> inline void CMcs51Core::Push(uint8_t value)
{
    uint8_t& sp = SfrRef(Sfr::kSp);
    // SP points at the last byte pushed, so it moves first: with SP at 07 the value lands in 08.
    // It is a byte and wraps from FF to 00.
    ++sp;
    // Goes to RAM rather than through StoreDirect, because a stack above 0x7F lies in upper
    // internal RAM, not in the SFRs.
    StoreIram<kWatch>(sp, value);
}

template <bool kWatch> inline uint8_t CMcs51Core::Pop()
{
    uint8_t& sp = SfrRef(Sfr::kSp);
    // The mirror of Push: the byte is read before SP moves down.
    const uint8_t value = LoadIram<kWatch>(sp);
    --sp;
    return value;
}

}  // namespace Sim
