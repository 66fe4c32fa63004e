/*
 * Cuts the payload out of a memory reply, puts its digit pairs into value order, and formats
 * numbers for display and reads them back. The functions work on the digit text itself and share
 * no state, so short or odd-length input loses no characters.
 */
#include "debuginfo/WatchText.h"

#include "host/NumberText.h"

#include <algorithm>

namespace WatchText {

QString ReplyPayload(QStringView reply)
{
    // Five characters are the frame alone, so "+$#ab" also yields an empty payload.
    if (reply.size() < 5) {
        return QString();
    }
    return reply.mid(2, reply.size() - 5).toString();
}

QString ReverseBytes(QStringView hex)
{
    QString reversed;
    reversed.reserve(hex.size());
    // Steps back from the end: "12345" gives "45", "23", then the lone "1".
    for (qsizetype end = hex.size(); end > 0; end -= 2) {
        const qsizetype start = end >= 2 ? end - 2 : 0;
        reversed += hex.mid(start, end - start);
    }
    return reversed;
}

std::optional<QString> ValueOrder(QStringView raw, int size, bool keilByteOrder)
{
    if (size < 1 || size > 4) {
        return std::nullopt;
    }
    if (size == 1 || keilByteOrder) {
        return raw.toString();
    }
    // The value's bytes in reverse order (for three bytes that swaps the first and the last),
    // then whatever follows them unchanged.
    QString ordered;
    // With size 2, "3412ff" becomes "1234" and the tail "ff" follows.
    for (int i = size - 1; i >= 0; --i) {
        ordered += raw.mid(std::min<qsizetype>(2 * i, raw.size()), 2);
    }
    const QStringView tail = raw.mid(std::min<qsizetype>(2 * size, raw.size()));
    ordered += tail;
    return ordered;
}

QString HexAndBinary(std::uint32_t value)
{
    QString bits;
    for (int bit = 7; bit >= 0; --bit) {
        bits += ((value >> bit) & 1u) != 0 ? u'1' : u'0';
    }
    return QStringLiteral("0x%1 (%2b)").arg(value, 0, 16).arg(bits);
}

QString Decimal(std::uint32_t value)
{
    // The cast makes 0xffffffff print as -1, while 0xffff stays 65535.
    return QString::number(static_cast<std::int32_t>(value));
}

QString StartAddress(int address)
{
    return QStringLiteral("0x%1[]").arg(static_cast<std::uint32_t>(address), 0, 16);
}

QString ComputedValue(std::uint32_t value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QChar(u'0'));
}

std::uint32_t ValueOfCell(QStringView text)
{
    if (text.startsWith(u"0x")) {
        text = text.mid(2);
    }
    // "0x20[]" leaves "20"; a blank before '(' stays in the text handed on.
    qsizetype cut = 0;
    while (cut < text.size() && !QStringView(u"()[].").contains(text[cut])) {
        ++cut;
    }
    return NumberText::ParseHex(text.left(cut));
}

}  // namespace WatchText
