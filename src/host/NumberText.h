#pragma once

#include <QStringView>

#include <cstdint>

// The one reading of numbers in profile values and wire texts, with the C library's semantics on
// a 32-bit `long` (what the settings files and the emulator's texts were written for): leading
// blanks skipped, an optional sign, digits up to the first character that is not one, and a value
// that saturates instead of wrapping. Text without digits reads as 0.
namespace NumberText {

// As strtol(text, nullptr, 10): saturates at INT32_MIN and INT32_MAX.
std::int32_t ParseDecimal(QStringView text);

// As strtoul(text, nullptr, 16): an optional "0x" or "0X" after the sign, saturates at
// 0xFFFFFFFF; a minus sign negates modulo 2^32.
std::uint32_t ParseHex(QStringView text);

// The value of a hexadecimal digit, -1 for any other character.
int HexDigitValue(QChar c);

}  // namespace NumberText
