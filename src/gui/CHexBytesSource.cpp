/*
 * Overwrites one hex digit of a held byte.
 */
#include "gui/CHexBytesSource.h"

bool CHexBytesSource::EditNibble(int offset, bool lowNibble, int digit)
{
    if (!m_editable || offset < 0 || offset >= m_bytes.size() || digit < 0 || digit > 15) {
        return false;
    }
    const auto old = static_cast<std::uint8_t>(m_bytes.at(offset));
    // With old 0x3C and digit 10, the low nibble gives 0x3A, the high one 0xAC.
    const std::uint8_t value =
        lowNibble ? std::uint8_t((old & 0xF0) | digit) : std::uint8_t((old & 0x0F) | digit << 4);
    m_bytes[offset] = static_cast<char>(value);
    return true;
}
