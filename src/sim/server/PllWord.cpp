/*
 * Turns a ten-digit PLL word into the clock it produces, by table look-up and bit fields.
 * "0400840000" gives D 17, qp and qpm1 1, N / M 16 / 16 and P 2: 16.5 x 27 / 2 = 222.75 MHz,
 * divided by 16 is 13921875 Hz.
 */
#include "server/PllWord.h"

#include "server/WireText.h"

namespace Sim {

std::optional<double> PllClockHz(std::string_view word)
{
    static constexpr int kDividers[8] = {16, 16, 18, 17, 31, 14, 32, 15};
    static constexpr int kPostDividers[32] = {2,  3,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                              11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 26,
                                              28, 30, 32, 36, 40, 44, 48, 52, 56, 60};
    if (word.size() != 10) {
        return std::nullopt;
    }
    auto range = ParseHexField(word.substr(0, 2), 2);
    auto fields = ParseHexField(word.substr(2), 8);
    if (!range || !fields) {
        return std::nullopt;
    }
    // Zero marks an unknown range code, which is refused below.
    int multiplier = *range == 0x04 ? 16 : *range == 0x02 ? 4 : *range == 0x01 ? 2 : 0;
    uint32_t w = *fields;
    int m = kDividers[w & 7];
    int n = kDividers[w >> 3 & 7];
    uint32_t postIndex = w >> 6 & 0xFF;
    int d = int(w >> 14 & 0xF) + 17;
    int qpm1 = int(w >> 18 & 0x1F);
    int qp = int(w >> 23 & 0x1F);
    // The index field can hold 255 but the table has 32 entries; the sum is a divisor.
    if (multiplier == 0 || postIndex >= 32 || qp + qpm1 == 0) {
        return std::nullopt;
    }
    double pll = (d - double(qpm1) / (qp + qpm1)) * n / m * 27.0 / kPostDividers[postIndex];
    return pll * 1e6 / multiplier;
}

}  // namespace Sim
