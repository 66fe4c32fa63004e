#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// A set of delimiter characters.
class CDelimiterSet {
public:
    constexpr explicit CDelimiterSet(std::string_view chars)
    {
        for (char c : chars) {
            m_bits[static_cast<unsigned char>(c)] = true;
        }
    }
    constexpr bool Contains(char c) const { return m_bits[static_cast<unsigned char>(c)]; }

private:
    std::array<bool, 256> m_bits{};
};

// The delimiter sets of the .cdb grammar.
namespace CdbDelimiters {
inline constexpr CDelimiterSet kSetA(" \r\n:$");
inline constexpr CDelimiterSet kSetB(" \r\n:$(){},");
inline constexpr CDelimiterSet kSetC(" \r\n$[]");
inline constexpr CDelimiterSet kSetD(" []");
}  // namespace CdbDelimiters

// Cuts a text into tokens by the C-library rule (runs of delimiters separate tokens, a token ends
// at the first delimiter of the set used for that call, and that one delimiter is consumed), but
// keeps its position in the object instead of hidden static state. Each call may use another set.
class CCdbTokenizer {
public:
    // The text ends at its first NUL byte, as a C string would.
    explicit CCdbTokenizer(std::string_view text);

    // The next token; false (and an empty token) once the text is exhausted.
    bool Next(const CDelimiterSet& set, std::string_view& token);
    // The next token, empty when there is none.
    std::string_view Next(const CDelimiterSet& set);
    // The raw text up to the end of the line (not including it); the line end stays for the next
    // token to skip.
    std::string_view RestOfLine();

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

// Reads a number the way strtoul does on a 32-bit unsigned long: leading white space, an optional
// sign (a minus negates the result), in base 16 an optional 0x prefix, digits up to the first
// non-digit; no digits give 0 and an overflow gives 0xFFFFFFFF.
uint32_t ParseCdbNumber(std::string_view token, int base);
