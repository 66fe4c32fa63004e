/*
 * Splits .cdb text into tokens without copying and parses the numbers in them. Each call brings
 * its own delimiter set and goes on from the shared position m_pos, so callers must ask for fields
 * in the order they are written. Tokens are views and stay valid only as long as the caller's
 * text.
 */
#include "debuginfo/CdbTokenizer.h"

// The text ends at its first NUL, or at its full length if there is none.
CCdbTokenizer::CCdbTokenizer(std::string_view text) : m_text(text.substr(0, text.find('\0')))
{}

bool CCdbTokenizer::Next(const CDelimiterSet& set, std::string_view& token)
{
    while (m_pos < m_text.size() && set.Contains(m_text[m_pos])) {
        ++m_pos;
    }
    if (m_pos >= m_text.size()) {
        token = {};
        return false;
    }
    const size_t start = m_pos;
    while (m_pos < m_text.size() && !set.Contains(m_text[m_pos])) {
        ++m_pos;
    }
    token = m_text.substr(start, m_pos - start);
    // Only one delimiter is consumed, so RestOfLine, or a call with another set, sees everything
    // after it.
    if (m_pos < m_text.size()) {
        ++m_pos;  // the delimiter that ended the token
    }
    return true;
}

std::string_view CCdbTokenizer::Next(const CDelimiterSet& set)
{
    std::string_view token;
    Next(set, token);
    return token;
}

// Leaves the line break unread for the next call.
std::string_view CCdbTokenizer::RestOfLine()
{
    const size_t start = m_pos;
    while (m_pos < m_text.size() && m_text[m_pos] != '\n' && m_text[m_pos] != '\r') {
        ++m_pos;
    }
    return m_text.substr(start, m_pos - start);
}

namespace {

int DigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    // Above both bases in use, so such a character ends the number.
    return 99;
}

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

// Stops at the first character that is no digit: "8d" in base 10 gives 8, an empty token 0. "-2"
// wraps to 0xFFFFFFFE, which a cast to int32_t turns back into -2.
uint32_t ParseCdbNumber(std::string_view token, int base)
{
    size_t i = 0;
    while (i < token.size() && IsSpace(token[i])) {
        ++i;
    }
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    if (base == 16 && i + 2 < token.size() && token[i] == '0' &&
        (token[i + 1] == 'x' || token[i + 1] == 'X') && DigitValue(token[i + 2]) < 16) {
        i += 2;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; i < token.size(); ++i) {
        const int digit = DigitValue(token[i]);
        if (digit >= base) {
            break;
        }
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // Clamping at each step keeps the 64-bit value from wrapping on long tokens.
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value = 0xFFFFFFFFu;
        }
    }
    if (overflow) {
        return 0xFFFFFFFFu;
    }
    const auto result = static_cast<uint32_t>(value);
    return negative ? static_cast<uint32_t>(0u - result) : result;
}
