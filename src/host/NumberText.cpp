/*
 * Turns decimal and hexadecimal text into 32-bit numbers. Both parsers share one scan that
 * collects a sign and a capped 64-bit magnitude, and each then applies its own limits and sign
 * rule. No failure is reported: the scan stops at the first character that is no digit and keeps
 * what it has.
 */
#include "host/NumberText.h"

#include <algorithm>
#include <limits>

namespace {

qsizetype SkipBlanks(QStringView text)
{
    qsizetype i = 0;
    // isspace() in the "C" locale: blank, tab, line feed, vertical tab, form feed, return.
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) {
        ++i;
    }
    return i;
}

int DigitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9') {
        value = u - u'0';
    } else if (u >= u'a' && u <= u'z') {
        value = u - u'a' + 10;
    } else if (u >= u'A' && u <= u'Z') {
        value = u - u'A' + 10;
    }
    // A letter too large for the base is no digit: 'g' gives 16, which base 16 turns into -1.
    return value < base ? value : -1;
}

struct Magnitude {
    std::uint64_t value = 0;  // capped just above 2^32, enough to tell every overflow
    bool negative = false;
};

Magnitude ReadMagnitude(QStringView text, int base)
{
    constexpr std::uint64_t kCap = std::uint64_t{1} << 33;
    Magnitude m;
    qsizetype i = SkipBlanks(text);
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        m.negative = text[i] == u'-';
        ++i;
    }
    // "0x" is a prefix only when a hexadecimal digit follows it, as strtoul reads "0xg" as 0.
    if (base == 16 && i + 2 < text.size() && text[i] == u'0' &&
        (text[i + 1] == u'x' || text[i + 1] == u'X') && DigitValue(text[i + 2], 16) >= 0) {
        i += 2;
    }
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) {
            break;
        }
        // Capping at each digit keeps the next step far from 64-bit overflow, at most 2^33 x 16 +
        // 15, however long the text is.
        m.value = std::min(kCap, m.value * static_cast<std::uint64_t>(base) +
                                     static_cast<std::uint64_t>(digit));
    }
    return m;
}

}  // namespace

namespace NumberText {

std::int32_t ParseDecimal(QStringView text)
{
    const Magnitude m = ReadMagnitude(text, 10);
    constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (m.negative) {
        // The negative range reaches one further: 2147483648 is still exact here. The negation
        // runs in 64 bits because that magnitude does not fit an int32.
        return m.value > kMax + 1 ? std::numeric_limits<std::int32_t>::min()
                                  : static_cast<std::int32_t>(-static_cast<std::int64_t>(m.value));
    }
    return m.value > kMax ? std::numeric_limits<std::int32_t>::max()
                          : static_cast<std::int32_t>(m.value);
}

std::uint32_t ParseHex(QStringView text)
{
    const Magnitude m = ReadMagnitude(text, 16);
    // The limit is tested before the sign, so "-100000000" also gives 0xFFFFFFFF.
    if (m.value > std::numeric_limits<std::uint32_t>::max()) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    const auto value = static_cast<std::uint32_t>(m.value);
    // "-10" has the magnitude 16 and gives 0xFFFFFFF0.
    return m.negative ? 0u - value : value;
}

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

}  // namespace NumberText
