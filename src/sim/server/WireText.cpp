/*
 * Builds the reply texts of both roles and parses the hexadecimal and comma-separated fields of
 * requests. Output goes through AppendHex and input through HexValue, whose -1 is how the parsers
 * learn of a wrong character. The functions keep no state between calls.
 */
#include "server/WireText.h"

namespace Sim {
namespace {
constexpr char kDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& out, uint8_t value)
{
    out += kDigits[value >> 4];
    out += kDigits[value & 0x0F];
}
}  // namespace

uint8_t ByteSum(std::string_view bytes)
{
    uint8_t sum = 0;
    for (char c : bytes) {
        sum = uint8_t(sum + uint8_t(c));
    }
    return sum;
}

// The sum covers the payload alone, without "$" and "#": "OK" is 4F + 4B = 9A, which gives
// "+$OK#9A".
std::string DebugReply(std::string_view payload)
{
    std::string reply = "+$";
    reply += payload;
    reply += '#';
    AppendHex(reply, ByteSum(payload));
    return reply;
}

// Code 12 with the values 0A and FF gives "$12,0AFF#OK"; only the code is set off by a comma.
std::string WriterReply(uint8_t code, std::span<const uint8_t> values)
{
    std::string reply = "$";
    AppendHex(reply, code);
    if (!values.empty()) {
        reply += ',';
        reply += HexPairs(values);
    }
    reply += "#OK";
    return reply;
}

std::string HexPairs(std::span<const uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        AppendHex(text, b);
    }
    return text;
}

bool IsHexDigit(uint8_t c)
{
    return HexValue(c) >= 0;
}

int HexValue(uint8_t c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// "1F" goes through 1 to 1 * 16 + 15 = 31. The result has 32 bits, so maxDigits must stay at 8 or
// below to keep the leading digits.
std::optional<uint32_t> ParseHexField(std::string_view text, size_t maxDigits)
{
    if (text.empty() || text.size() > maxDigits) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : text) {
        int digit = HexValue(uint8_t(c));
        if (digit < 0) {
            return std::nullopt;
        }
        value = value << 4 | uint32_t(digit);
    }
    return value;
}

bool SplitFields(std::string_view text, std::span<std::string_view> fields)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        size_t comma = text.find(',');
        bool last = i + 1 == fields.size();
        // Only the last field may lack a comma after it. With two fields, "a" fails at the first
        // and "a,b,c" at the second, while "a," passes with an empty second field. The fields
        // point into the caller's text.
        if (last != (comma == std::string_view::npos)) {
            return false;
        }
        fields[i] = text.substr(0, comma);
        if (!last) {
            text.remove_prefix(comma + 1);
        }
    }
    return true;
}

}  // namespace Sim
