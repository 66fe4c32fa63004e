#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>

// The memory a value lives in, as the emulator's read and write commands name it: data and
// idata are internal RAM ("mI"), xdata and pdata external RAM ("mX"), code the program memory
// ("mC"). A bit lives in the bit-addressable bytes of internal RAM; a register value in the
// registers of the current bank; an SFR can only be read through the SFR window.
enum class MemoryArea { None, Data, Idata, Xdata, Pdata, Code, Bit, Register, Sfr };

// The area's name as users read it ("idata", "xdata", "code"...); empty for None.
QString AreaName(MemoryArea area);
// Its highest address (IDATA ends at 0xFF, data at 0x7F); bits at 0xFF.
std::uint32_t AreaEnd(MemoryArea area);

// The C type of a value the debugger shows or writes: what its bytes mean, how many it has and,
// for a pointer or an array, the type it leads to. Built from the debug information of the
// compiler; a type the information does not tell is Unknown and shows its bytes unsigned.
struct ValueType {
    enum class Kind { Unknown, Integer, Float, Bit, Void, Struct, Array, Pointer, Function };
    Kind kind = Kind::Unknown;
    int size = 0;  // bytes in memory
    bool isSigned = false;
    bool isChar = false;  // a 1-byte integer, shown with its character where printable
    // Pointer: the area it points into; None for a generic pointer (its third byte tells).
    MemoryArea pointee = MemoryArea::None;
    int count = 0;  // array: number of elements
    QString tag;    // structure: its tag
    int bitStart = 0;
    int bitWidth = 0;                         // a bit-field of an integer; 0 for none
    std::shared_ptr<const ValueType> target;  // array element or pointee

    bool IsScalar() const;
    // Bytes of one element or pointee; 0 when unknown.
    int TargetSize() const { return target ? target->size : 0; }

    static ValueType Unsigned(int size);
    bool operator==(const ValueType&) const = default;
};

// A type of SDCC's debug records: declarators ("DA8d", "DG", "DX", "DC", "DF"...) then one
// specifier ("SC", "SI", "SL", "SF", "STtag", "SB0$1", "SX", "SV"), separated by commas, and the
// sign letter ('S' or 'U') of the record. `size` is the record's byte size of the whole object.
ValueType ParseCdbType(QStringView chain, int size, char sign);

// A place in target memory and the type of what is there.
struct TypedPlace {
    MemoryArea area = MemoryArea::None;
    std::uint32_t address = 0;
    ValueType type;
    int bankRegister = -1;  // a register value: the first register's number in the bank
    bool operator==(const TypedPlace&) const = default;
};

// Generic pointers carry the area in their high byte, as SDCC writes them.
namespace GenericPointer {
inline constexpr std::uint8_t kXdata = 0x00;
inline constexpr std::uint8_t kData = 0x40;
inline constexpr std::uint8_t kPdata = 0x60;
inline constexpr std::uint8_t kCode = 0x80;
// The area a tag byte names; None for a tag SDCC does not write.
MemoryArea AreaOfTag(std::uint8_t tag);
std::uint8_t TagOfArea(MemoryArea area);
}  // namespace GenericPointer

// Reading and writing values of a type from and to their bytes in memory order (lowest address
// first). SDCC's values are little-endian; `bigEndian` serves the KEIL tools' order.
namespace TypedValue {

// The unsigned pattern of a scalar's bytes (at most 4 of them), in value order.
std::uint32_t Pattern(const ValueType& type, const QByteArray& bytes, bool bigEndian);
// The value as C would print it: signed or unsigned decimal, a float with "%g"'s digits, a
// character in quotes beside its code where printable, 0 or 1 for a bit; a pointer as its address
// with the area ("0x0034 xdata"). Empty when the bytes are short.
QString Decimal(const ValueType& type, const QByteArray& bytes, bool bigEndian);
// The integer value (signed as the type is); nothing for floats, aggregates or short bytes.
std::optional<long long> Integer(const ValueType& type, const QByteArray& bytes, bool bigEndian);
// A pointer's target: its area and address; a generic pointer's tag byte is not part of the
// address.
std::optional<TypedPlace> PointerTarget(const ValueType& type, const QByteArray& bytes);

// What a user typed for a value of this type, as the bytes to write; the reason in `error` when
// it does not parse or fit. `hexColumn`: text without "0x" is hexadecimal (the hexadecimal column
// of a grid); elsewhere it is decimal.
std::optional<QByteArray> Parse(const ValueType& type, QStringView text, bool hexColumn,
                                QString* error);

// The bytes as hexadecimal digit pairs, lowest address first (as the emulator sends them), and
// back.
QByteArray HexDigits(const QByteArray& bytes);
QByteArray BytesOfHex(QStringView digits);

}  // namespace TypedValue
