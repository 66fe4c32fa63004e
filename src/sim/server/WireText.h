#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Text pieces both roles build their replies from.
namespace Sim {

// Sum of the bytes modulo 256: the checksum of a debugger frame's payload.
uint8_t ByteSum(std::string_view bytes);

// A debugger reply: "+$" payload "#" and the checksum as two upper-case hexadecimal digits.
std::string DebugReply(std::string_view payload);

// A writer reply: "$" and the code as two upper-case digits, then for replies with data ","
// and each value as two upper-case digits, then "#OK".
std::string WriterReply(uint8_t code, std::span<const uint8_t> values = {});

// Upper-case hexadecimal pairs of the bytes.
std::string HexPairs(std::span<const uint8_t> bytes);

bool IsHexDigit(uint8_t c);
int HexValue(uint8_t c);  // -1 when not a digit

// A field of 1 to maxDigits hexadecimal digits (either case) and nothing else.
std::optional<uint32_t> ParseHexField(std::string_view text, size_t maxDigits);

// Splits "a,b,c" at commas into at most maxFields fields; false when there are more or fewer.
bool SplitFields(std::string_view text, std::span<std::string_view> fields);

}  // namespace Sim
