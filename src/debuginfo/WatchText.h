#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// The texts of the watch window and the reading of the emulator's memory replies. Values are
// hexadecimal digit texts as the emulator sends them: two digits per byte, lowest address first.
namespace WatchText {

// The longest raw value a row shows.
inline constexpr qsizetype kMaxRawValue = 100;

// The payload of a reply "+$<payload>#<checksum>": the text between the two leading frame
// characters and the three trailing ones; empty when the reply is shorter than a frame.
QString ReplyPayload(QStringView reply);
// The byte pairs of a hexadecimal text in reverse order (the last two characters first); an odd
// leading character stays a pair of its own.
QString ReverseBytes(QStringView hex);
// A raw value put into value order for a variable of `size` bytes: 1 as received, 2 its two bytes
// swapped, 3 its first and last byte swapped, 4 its four bytes reversed; with the KEIL byte order
// sizes 2 to 4 stay as received. Nothing for any other size. Bytes missing from a short text are
// taken as empty.
std::optional<QString> ValueOrder(QStringView raw, int size, bool keilByteOrder);

// "0x%x (%sb)": the value and its eight low bits, bit 7 first.
QString HexAndBinary(std::uint32_t value);
// "%d" of the 32-bit value.
QString Decimal(std::uint32_t value);
// "0x%x[]": the start address of a structure or array.
QString StartAddress(int address);
// "%4.4x": a computed value as it is kept.
QString ComputedValue(std::uint32_t value);

// The value of the hexadecimal column's text as the macro checks read it: without its "0x", cut
// at the first '(', ')', '[', ']' or '.', read as hexadecimal.
std::uint32_t ValueOfCell(QStringView text);

}  // namespace WatchText
