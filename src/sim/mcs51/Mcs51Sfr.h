/*
 * Gives the interrupt, serial, port and timer code one set of register addresses and bit masks.
 * The addresses start at 0x80, so code that indexes m_sfr directly subtracts 0x80 first: kTcon,
 * 0x88, is element 8. A mask carries no register with it, so it must be paired with the right
 * byte: kTf1 and kTf2 are both 0x80.
 */
#pragma once

#include <cstdint>

// Addresses and bits of the standard 8051/8052 special function registers.
namespace Sim::Sfr {

// Ports lie 0x10 apart, so (address >> 4) & 3 yields the port number: 0xB0 gives 3.
inline constexpr uint8_t kP0 = 0x80;
inline constexpr uint8_t kSp = 0x81;
inline constexpr uint8_t kDpl = 0x82;
inline constexpr uint8_t kDph = 0x83;
inline constexpr uint8_t kPcon = 0x87;
inline constexpr uint8_t kTcon = 0x88;
inline constexpr uint8_t kTmod = 0x89;
inline constexpr uint8_t kTl0 = 0x8A;
inline constexpr uint8_t kTl1 = 0x8B;
inline constexpr uint8_t kTh0 = 0x8C;
inline constexpr uint8_t kTh1 = 0x8D;
inline constexpr uint8_t kP1 = 0x90;
inline constexpr uint8_t kScon = 0x98;
// One address, two bytes: a load returns m_receiveBuffer, a store starts a transmission.
inline constexpr uint8_t kSbuf = 0x99;
inline constexpr uint8_t kP2 = 0xA0;
inline constexpr uint8_t kIe = 0xA8;
inline constexpr uint8_t kP3 = 0xB0;
inline constexpr uint8_t kIp = 0xB8;
inline constexpr uint8_t kT2con = 0xC8;
inline constexpr uint8_t kRcap2l = 0xCA;
inline constexpr uint8_t kRcap2h = 0xCB;
inline constexpr uint8_t kTl2 = 0xCC;
inline constexpr uint8_t kTh2 = 0xCD;
inline constexpr uint8_t kPsw = 0xD0;
inline constexpr uint8_t kAcc = 0xE0;
inline constexpr uint8_t kB = 0xF0;

// PSW
inline constexpr uint8_t kCy = 0x80;
inline constexpr uint8_t kAc = 0x40;
// Left unshifted in m_bank, so the value is the bank's offset: 0, 8, 16 or 24.
inline constexpr uint8_t kRs = 0x18;
inline constexpr uint8_t kOv = 0x04;
inline constexpr uint8_t kParity = 0x01;

// TCON
inline constexpr uint8_t kTf1 = 0x80;
inline constexpr uint8_t kTr1 = 0x40;
inline constexpr uint8_t kTf0 = 0x20;
inline constexpr uint8_t kTr0 = 0x10;
inline constexpr uint8_t kIe1 = 0x08;
inline constexpr uint8_t kIt1 = 0x04;
inline constexpr uint8_t kIe0 = 0x02;
inline constexpr uint8_t kIt0 = 0x01;

// SCON
inline constexpr uint8_t kSm0 = 0x80;
// With kSm0 forms the mode, scon >> 6: 0x40 is mode 1.
inline constexpr uint8_t kSm1 = 0x40;
inline constexpr uint8_t kSm2 = 0x20;
inline constexpr uint8_t kRen = 0x10;
inline constexpr uint8_t kRb8 = 0x04;
inline constexpr uint8_t kTi = 0x02;
inline constexpr uint8_t kRi = 0x01;

// T2CON
inline constexpr uint8_t kTf2 = 0x80;
inline constexpr uint8_t kExf2 = 0x40;
// Either this or kTclk stops timer 2 overflows from setting TF2.
inline constexpr uint8_t kRclk = 0x20;
inline constexpr uint8_t kTclk = 0x10;
inline constexpr uint8_t kExen2 = 0x08;
inline constexpr uint8_t kTr2 = 0x04;
inline constexpr uint8_t kCt2 = 0x02;
inline constexpr uint8_t kCpRl2 = 0x01;

// IE (IP uses the same positions for the sources)
inline constexpr uint8_t kEa = 0x80;

// PCON
inline constexpr uint8_t kSmod = 0x80;
// Tested before kIdl, so power-down wins when both are set.
inline constexpr uint8_t kPd = 0x02;
inline constexpr uint8_t kIdl = 0x01;

// Pins of port 3 and port 1 with a second function.
inline constexpr uint8_t kPinInt0 = 0x04;  // P3.2
inline constexpr uint8_t kPinInt1 = 0x08;  // P3.3
inline constexpr uint8_t kPinT0 = 0x10;    // P3.4
inline constexpr uint8_t kPinT1 = 0x20;    // P3.5
inline constexpr uint8_t kPinT2 = 0x01;    // P1.0
inline constexpr uint8_t kPinT2ex = 0x02;  // P1.1

}  // namespace Sim::Sfr
