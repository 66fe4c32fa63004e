#pragma once

#include <QByteArray>
#include <QStringView>

#include <cstdint>

// Number reading and writing as the emulator commands use them.
namespace LinkText {

// The leading decimal number of a text, as the C library's atoi reads it: blanks, a sign, then
// digits; 0 when there are none. Values wrap at 32 bits.
int ParseDecimal(QStringView text);
// The leading hexadecimal digits of a text (after blanks); 0 when there are none. Wraps at 32 bits.
std::uint32_t ParseHex(QStringView text);
// A number read as decimal, or as hexadecimal when the text starts with "0x" (after blanks).
int ParseDecimalOrHex(QStringView text);

// The value of a hexadecimal digit, -1 for any other character.
int HexDigitValue(QChar c);

// "%N.NX" (upper case) or "%N.Nx": at least `digits` hexadecimal digits.
QByteArray Hex(std::uint32_t value, int digits, bool upperCase = true);

}  // namespace LinkText
