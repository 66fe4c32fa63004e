/*
 * Turns debug-record type chains into ValueType trees and converts values between raw target bytes
 * and text. ParseCdbType splits a chain and ParseChain recurses over it, one token per level, so
 * each declarator owns the type that follows it. For display, Decimal goes through Pattern, which
 * assembles at most four bytes into an unsigned number, and then through Integer, PointerTarget or
 * FloatText according to the kind. For writing, Parse checks the typed text against the type and
 * returns its bytes lowest address first. Nothing here keeps state between calls.
 */
#include "debuginfo/ValueType.h"

#include <QStringList>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

QString AreaName(MemoryArea area)
{
    switch (area) {
    case MemoryArea::Data:
        return QStringLiteral("data");
    case MemoryArea::Idata:
        return QStringLiteral("idata");
    case MemoryArea::Xdata:
        return QStringLiteral("xdata");
    case MemoryArea::Pdata:
        return QStringLiteral("pdata");
    case MemoryArea::Code:
        return QStringLiteral("code");
    case MemoryArea::Bit:
        return QStringLiteral("bit");
    case MemoryArea::Register:
        return QStringLiteral("register");
    case MemoryArea::Sfr:
        return QStringLiteral("sfr");
    case MemoryArea::None:
        break;
    }
    return QString();
}

// The address returned is inclusive. Xdata, Code and None share the default, the top of a 16-bit
// address space. Registers end at 0x1F because four banks of eight occupy 0x00 to 0x1F.
std::uint32_t AreaEnd(MemoryArea area)
{
    switch (area) {
    case MemoryArea::Data:
        return 0x7F;
    case MemoryArea::Idata:
    case MemoryArea::Bit:
    case MemoryArea::Sfr:
    case MemoryArea::Pdata:
        return 0xFF;
    case MemoryArea::Register:
        return 0x1F;
    default:
        return 0xFFFF;
    }
}

bool ValueType::IsScalar() const
{
    // Unknown counts as a scalar so that a value whose type could not be told is still read and
    // shown from its bytes. Struct, Array, Function and Void have no single value.
    return kind == Kind::Integer || kind == Kind::Float || kind == Kind::Bit ||
           kind == Kind::Pointer || kind == Kind::Unknown;
}

// Gives Pattern a plain type of the wanted byte count when only the size matters, as for the raw
// bytes of a pointer.
ValueType ValueType::Unsigned(int size)
{
    ValueType type;
    type.kind = Kind::Integer;
    type.size = size;
    return type;
}

namespace {

// A size of 0 means that the record gave none for this level, as happens behind a pointer or a
// function, so the size usual for the specifier is taken.
int Declared(int size, int fallback)
{
    return size > 0 ? size : fallback;
}

// Reads the token at index and recurses for whatever it leads to. The sign travels unchanged down
// to the specifier, where only integers use it. A chain that ends too early yields an Unknown type
// of size 0, so callers get a usable object instead of an error.
ValueType ParseChain(const QStringList& tokens, int index, int size, char sign)
{
    ValueType type;
    if (index >= tokens.size()) {
        return type;
    }
    const QString& token = tokens[index];
    // The pointer's size comes from its declarator and not from the record. The pointee is parsed
    // with size 0 because the record tells nothing about its size: an integer then takes its usual
    // size, while a structure stays at 0.
    const auto pointerTo = [&](MemoryArea pointee, int bytes) {
        type.kind = ValueType::Kind::Pointer;
        type.pointee = pointee;
        type.size = bytes;
        type.target = std::make_shared<ValueType>(ParseChain(tokens, index + 1, 0, sign));
    };
    if (token.startsWith(u"DA")) {
        type.kind = ValueType::Kind::Array;
        // "DA8d" loses its prefix and the final d, leaving 8. Text that is no number gives a count
        // of 0, which the division below has to guard against.
        type.count = token.mid(2).chopped(token.endsWith(u'd') ? 1 : 0).toInt();
        type.size = size;
        // The record's size covers the whole array, so it is divided at each level: "DA2d,DA3d,SI"
        // with 12 bytes gives two elements of 6 bytes, each holding three integers of 2 bytes.
        const int element = type.count > 0 ? size / type.count : 0;
        type.target = std::make_shared<ValueType>(ParseChain(tokens, index + 1, element, sign));
    } else if (token == u"DF") {
        type.kind = ValueType::Kind::Function;
        type.size = size;
        type.target = std::make_shared<ValueType>(ParseChain(tokens, index + 1, 0, sign));
    } else if (token == u"DG") {
        // A generic pointer has no fixed area. None marks it, and PointerTarget takes the area
        // from the third byte.
        pointerTo(MemoryArea::None, 3);
    } else if (token == u"DC") {
        pointerTo(MemoryArea::Code, 2);
    } else if (token == u"DX") {
        pointerTo(MemoryArea::Xdata, 2);
    } else if (token == u"DD") {
        pointerTo(MemoryArea::Data, 1);
    } else if (token == u"DI") {
        pointerTo(MemoryArea::Idata, 1);
    } else if (token == u"DP") {
        pointerTo(MemoryArea::Pdata, 1);
    } else if (token.startsWith(u"ST")) {
        type.kind = ValueType::Kind::Struct;
        type.tag = token.mid(2);
        type.size = size;
    } else if (token.startsWith(u"SB")) {
        // A bit-field "SB<start>$<width>" of an integer; a __bit variable is "SB0$1".
        const QStringList parts = token.mid(2).split(u'$');
        type.kind = ValueType::Kind::Integer;
        type.size = Declared(size, 1);
        // For "SB2$3" the start is 2 and the width 3. A missing width reads as 0, which the rest
        // of the code takes as an ordinary integer.
        type.bitStart = parts.value(0).toInt();
        type.bitWidth = parts.value(1).toInt();
        type.isSigned = sign == 'S';
    } else if (token == u"SX") {
        type.kind = ValueType::Kind::Bit;
        type.size = 1;
    } else if (token == u"SV") {
        type.kind = ValueType::Kind::Void;
    } else if (token == u"SF") {
        // SDCC's float is IEEE single; a record of another size is not one we can read.
        type.kind = size == 0 || size == 4 ? ValueType::Kind::Float : ValueType::Kind::Unknown;
        type.size = Declared(size, 4);
    } else if (token == u"SLL") {
        type.kind = ValueType::Kind::Integer;
        type.size = Declared(size, 8);
        type.isSigned = sign == 'S';
    } else if (token == u"SL" || token == u"SI" || token == u"SS" || token == u"SC") {
        type.kind = ValueType::Kind::Integer;
        type.size = Declared(size, token == u"SL" ? 4 : token == u"SC" ? 1 : 2);
        type.isSigned = sign == 'S';
        type.isChar = token == u"SC";
    } else {
        // An unrecognised token ends the walk. The kind stays Unknown and the size is kept, so the
        // bytes can still be shown as an unsigned number.
        type.size = size;
    }
    return type;
}

std::uint32_t Mask(int bytes)
{
    // Four bytes need their own case, since shifting a 32-bit value by 32 is undefined. Two bytes
    // give 0xFFFF.
    return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1u;
}

// A float as the shortest text that reads back as the same float.
QString FloatText(float value)
{
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    }
    // Tries 6, 7 and 8 digits and keeps the first text that converts back to the same float, so
    // 0.1f is shown as 0.1 and not as 0.100000001. Nine digits are enough for any IEEE single,
    // hence the fallback without a check.
    for (int digits = 6; digits < 9; ++digits) {
        const QString text = QString::number(static_cast<double>(value), 'g', digits);
        if (text.toFloat() == value) {
            return text;
        }
    }
    return QString::number(static_cast<double>(value), 'g', 9);
}

QString Hex4(std::uint32_t value)
{
    return QStringLiteral("0x%1").arg(value, 4, 16, QChar(u'0'));
}

// The value 0x1234 in two bytes becomes 34 12. Bits above the requested bytes are dropped.
QByteArray LittleEndian(std::uint64_t value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

// An integer the user typed: decimal with an optional sign, "0x" hexadecimal, or a character in
// single quotes. `hex`: digits without "0x" are hexadecimal.
std::optional<long long> ParseInteger(QStringView text, bool hex, bool* wasHex)
{
    *wasHex = false;
    // A quoted character gives its code and leaves wasHex false, even in a hexadecimal column, so
    // Parse applies the signed range to it.
    if (text.size() == 3 && text.front() == u'\'' && text.back() == u'\'') {
        return text[1].unicode();
    }
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    int base = hex ? 16 : 10;
    if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        text = text.mid(2);
    }
    // Eighteen decimal digits always fit a long long. Longer text is refused, and so is a sign or
    // "0x" with nothing after it.
    if (text.isEmpty() || text.size() > 18) {
        return std::nullopt;
    }
    bool ok = false;
    const long long value = text.toLongLong(&ok, base);
    // The sign was already removed, so a negative result means a second one, as in "--5".
    if (!ok || value < 0) {
        return std::nullopt;
    }
    *wasHex = base == 16;
    return negative ? -value : value;
}

}  // namespace

ValueType ParseCdbType(QStringView chain, int size, char sign)
{
    return ParseChain(chain.toString().split(u',', Qt::SkipEmptyParts), 0, size, sign);
}

namespace GenericPointer {

MemoryArea AreaOfTag(std::uint8_t tag)
{
    switch (tag) {
    case kXdata:
        return MemoryArea::Xdata;
    case kData:
        // TagOfArea gives data and idata the same tag, so the way back cannot tell them apart.
        // Idata is chosen because it reaches 0xFF and data only 0x7F; Data therefore returns as
        // Idata after a round trip.
        return MemoryArea::Idata;
    case kPdata:
        return MemoryArea::Pdata;
    case kCode:
        return MemoryArea::Code;
    default:
        return MemoryArea::None;
    }
}

std::uint8_t TagOfArea(MemoryArea area)
{
    switch (area) {
    case MemoryArea::Data:
    case MemoryArea::Idata:
        return kData;
    case MemoryArea::Pdata:
        return kPdata;
    case MemoryArea::Code:
        return kCode;
    // Areas without a tag of their own, None included, also get the xdata tag, so the result does
    // not signal an error.
    default:
        return kXdata;
    }
}

}  // namespace GenericPointer

namespace TypedValue {

std::uint32_t Pattern(const ValueType& type, const QByteArray& bytes, bool bigEndian)
{
    // Short input gives a number made from the bytes present instead of a failure, so callers that
    // need the whole value must check the length first, as Integer and PointerTarget do.
    const int size = std::min<int>({type.size, 4, static_cast<int>(bytes.size())});
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        // The bytes 12 34 read as 0x3412 in little-endian order and as 0x1234 in big-endian order.
        const int at = bigEndian ? size - 1 - i : i;
        value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) << (8 * i);
    }
    return value;
}

std::optional<long long> Integer(const ValueType& type, const QByteArray& bytes, bool bigEndian)
{
    const bool integral = type.kind == ValueType::Kind::Integer ||
                          type.kind == ValueType::Kind::Unknown ||
                          type.kind == ValueType::Kind::Bit;
    if (!integral || type.size < 1 || type.size > 4 || bytes.size() < type.size) {
        return std::nullopt;
    }
    std::uint32_t pattern = Pattern(type, bytes, bigEndian);
    int bits = 8 * type.size;
    if (type.kind == ValueType::Kind::Bit) {
        return (pattern >> type.bitStart) & 1u;
    }
    // A field starting at bit 2 with width 3 in the byte 0x14 gives 0x14 >> 2 = 5. From here on
    // the sign bit is the top bit of the field, not of the byte.
    if (type.bitWidth > 0) {
        pattern = (pattern >> type.bitStart) & ((1u << type.bitWidth) - 1u);
        bits = type.bitWidth;
    }
    // Subtracting two to the power of the width extends the sign: the signed byte 0xFE is 254 -
    // 256 = -2, and a signed 3-bit field holding 5 is 5 - 8 = -3.
    if (type.isSigned && bits < 64 && (pattern >> (bits - 1)) & 1u) {
        return static_cast<long long>(pattern) - (1LL << bits);
    }
    return static_cast<long long>(pattern);
}

std::optional<TypedPlace> PointerTarget(const ValueType& type, const QByteArray& bytes)
{
    if (type.kind != ValueType::Kind::Pointer || bytes.size() < type.size) {
        return std::nullopt;
    }
    TypedPlace place;
    place.type = type.target ? *type.target : ValueType();
    const std::uint32_t raw = Pattern(ValueType::Unsigned(type.size), bytes, false);
    if (type.pointee == MemoryArea::None) {
        // The bytes 34 12 80 form 0x801234: tag 0x80 selects code and the address is 0x1234. A tag
        // that names no area leaves None, and the call returns nothing.
        place.area = GenericPointer::AreaOfTag(static_cast<std::uint8_t>(raw >> 16));
        place.address = raw & 0xFFFFu;
    } else {
        place.area = type.pointee;
        place.address = raw;
    }
    if (place.area == MemoryArea::None) {
        return std::nullopt;
    }
    return place;
}

QString Decimal(const ValueType& type, const QByteArray& bytes, bool bigEndian)
{
    if (bytes.size() < type.size || type.size <= 0) {
        return QString();
    }
    switch (type.kind) {
    case ValueType::Kind::Float: {
        const std::uint32_t pattern = Pattern(type, bytes, bigEndian);
        return FloatText(std::bit_cast<float>(pattern));
    }
    case ValueType::Kind::Pointer: {
        const auto target = PointerTarget(type, bytes);
        if (!target) {
            // The raw pattern is shown with its tag byte, so a generic pointer may print six
            // digits here; Hex4 pads to four but does not cut.
            return Hex4(Pattern(type, bytes, false)) + QStringLiteral(" (unknown area)");
        }
        return Hex4(target->address) + u' ' + AreaName(target->area);
    }
    default:
        break;
    }
    const auto value = Integer(type, bytes, bigEndian);
    if (!value) {
        return QString();
    }
    QString text = QString::number(*value);
    // Only codes 0x20 to 0x7E get their character, so 65 is shown as 65 'A' and control codes as
    // the number alone. Bit-fields of a character type stay plain numbers.
    if (type.isChar && type.bitWidth == 0 && *value >= 0x20 && *value < 0x7F) {
        text += QStringLiteral(" '") + QChar(static_cast<char16_t>(*value)) + u'\'';
    }
    return text;
}

std::optional<QByteArray> Parse(const ValueType& type, QStringView text, bool hexColumn,
                                QString* error)
{
    text = text.trimmed();
    const auto refuse = [&](const QString& why) -> std::optional<QByteArray> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    switch (type.kind) {
    case ValueType::Kind::Struct:
    case ValueType::Kind::Array:
    case ValueType::Kind::Function:
    case ValueType::Kind::Void:
        return refuse(QStringLiteral("only single values can be written; write a member or an "
                                     "element"));
    case ValueType::Kind::Float: {
        // With "0x" the text is the float's bit pattern: 0x3F800000 stores 1.0 as 00 00 80 3F.
        // Without the prefix a float is read as decimal, whatever hexColumn says.
        if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
            bool wasHex = false;
            const auto raw = ParseInteger(text, true, &wasHex);
            if (!raw || *raw < 0 || *raw > 0xFFFFFFFFLL) {
                return refuse(QStringLiteral("%1 is not a 32-bit pattern").arg(text));
            }
            return LittleEndian(static_cast<std::uint64_t>(*raw), 4);
        }
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value) ||
            std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
            return refuse(QStringLiteral("%1 is not a float").arg(text));
        }
        return LittleEndian(std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4);
    }
    default:
        break;
    }
    if (type.bitWidth > 0 && type.kind == ValueType::Kind::Integer) {
        return refuse(QStringLiteral("bit-fields are written through the memory window"));
    }
    bool wasHex = false;
    const auto value = ParseInteger(text, hexColumn, &wasHex);
    if (!value) {
        return refuse(QStringLiteral("%1 is not a number").arg(text));
    }
    if (type.kind == ValueType::Kind::Bit) {
        if (*value != 0 && *value != 1) {
            return refuse(QStringLiteral("a bit takes 0 or 1"));
        }
        return QByteArray(1, static_cast<char>(*value));
    }
    const int size = type.size;
    if (size < 1 || size > 4) {
        return refuse(QStringLiteral("values of %1 bytes cannot be written").arg(size));
    }
    const long long bits = 8LL * size;
    // For one byte the unsigned range is 0 to 255, and the signed decimal range below is -128 to
    // 127. "0xFE" is thus accepted for a signed byte and stored as a pattern, while "254" is
    // refused. The 64-bit type keeps the shift by 32 valid for four bytes.
    long long low = 0;
    long long high = (1LL << bits) - 1;
    // A signed value typed in decimal must fit its sign; a hexadecimal one is a bit pattern.
    if (type.isSigned && !wasHex) {
        low = -(1LL << (bits - 1));
        high = (1LL << (bits - 1)) - 1;
    }
    if (*value < low || *value > high) {
        return refuse(QStringLiteral("%1 does not fit %2 (%3 to %4)")
                          .arg(text)
                          .arg(size == 1 ? QStringLiteral("one byte")
                                         : QStringLiteral("%1 bytes").arg(size))
                          .arg(low)
                          .arg(high));
    }
    // Masking cuts the two's complement of a negative number to the type's size: -2 in one byte
    // becomes FE.
    QByteArray bytes = LittleEndian(static_cast<std::uint64_t>(*value) & Mask(size), size);
    return bytes;
}

QByteArray HexDigits(const QByteArray& bytes)
{
    return bytes.toHex().toUpper();
}

// fromHex skips characters that are not hexadecimal digits, so malformed text gives fewer bytes
// and no error.
QByteArray BytesOfHex(QStringView digits)
{
    return QByteArray::fromHex(digits.toLatin1());
}

}  // namespace TypedValue
