#pragma once

#include <QString>
#include <QStringView>

#include <cstdio>
#include <optional>

// The emulator's clock PLL and the search that turns a clock frequency into its settings.
//
// PLL word: "%02X%08X", a range code then the field word. The range code says how the clock is
// scaled into the PLL's output range: 04 for 1 <= clock < 5 MHz (output = clock x 16), 02 for
// 5 <= clock < 10 MHz (x 4), 01 for 10 <= clock <= 30 MHz (x 2). Field word, from bit 0:
//   0-2 mdivsel (index of M in the divider table)   3-5 ndivsel (index of N)
//   6-13 postdivsel (index of P in the post-divider table)   14-17 divsel (D - 17)
//   18-22 qpm1   23-27 qp   28-31 zero
// PLL output = (D - qpm1 / (qp + qpm1)) x (N / M) x 27 / P MHz (27 MHz reference).

struct PllParameters {
    int rangeCode = 0;  // 1, 2 or 4
    int D = 0;
    int N = 0;
    int M = 0;
    int P = 0;
    int qp = 0;
    int qpm1 = 0;
};

// The clock-to-output multiplier of a range code (16, 4 or 2), 0 for any other code.
int PllMultiplier(int rangeCode);

// The word for a set of parameters, or an empty text when a value has no place in its field
// (a divider or post divider missing from its table, a term out of its bit width).
QString EncodePllWord(const PllParameters& parameters);

// The parameters of a ten-digit word (either letter case), or nothing for a text that is not one:
// wrong length, a non-hexadecimal digit, an unknown range code, a post-divider index past the
// table, high bits set, or qp + qpm1 = 0.
std::optional<PllParameters> DecodePllWord(QStringView word);

// The PLL output of the parameters in MHz: the exact ratio of the formula above, rounded once.
double PllOutputMHz(const PllParameters& parameters);
// The clock the parameters give: the output divided by the range code's multiplier.
double PllClockMHz(const PllParameters& parameters);

// Searches for PLL settings that give exactly `clockMHz`, with the arithmetic the emulator's
// tables were made with (see PllSearch.cpp for the order and the precision of each pass).
// On success writes the word to *word and the chosen parameters to `diagnostics` as lines
// "qp = 1(0x1)" and so on; on a failed search writes "-E- can'f find parameters for <T>MHz".
// A clock outside 1..30 MHz fails at once and writes nothing.
bool FindPllWord(double clockMHz, QString* word, std::FILE* diagnostics = stdout);

// The number the clock text stands for: leading white space skipped, then the longest plain
// decimal (a sign, digits, a point) read whatever the process's locale; 0 when there is none.
// Hexadecimal, exponents, "inf" and "nan" are not clocks: they end the number where they start.
double ClockTextToMHz(QStringView text);
