#pragma once

#include <optional>
#include <string_view>

namespace Sim {

// The oscillator clock in Hz that a PLL word "RRWWWWWWWW" stands for: RR the range code (04:
// the PLL runs at 16 times the clock, 02: 4 times, 01: 2 times), W the field word (from bit 0:
// M divider index 3 bits, N divider index 3, post-divider index 8, D - 17 4 bits, qpm1 5, qp 5)
// and the PLL output (D - qpm1 / (qp + qpm1)) x N / M x 27 MHz / P. Nothing for a word that is
// not ten hexadecimal digits or names no valid setting.
std::optional<double> PllClockHz(std::string_view word);

}  // namespace Sim
