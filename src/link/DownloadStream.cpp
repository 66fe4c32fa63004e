/*
 * Turns Intel HEX text into the three parts of a download. Each pass of the loop gathers one
 * record in a scratch buffer, and only a complete data record reaches the raw bytes and the
 * running sum. The trailer is formed last, from the final sum. Text without any ':' still yields a
 * header and a trailer that holds just the starting sum.
 */
#include "link/DownloadStream.h"
#include "host/NumberText.h"

#include "link/LinkText.h"

#include <cstdint>
#include <optional>

namespace DownloadStream {

namespace {

// Two hexadecimal characters at `at` as a byte.
std::optional<std::uint8_t> ByteAt(const QByteArray& text, qsizetype at)
{
    if (at + 2 > text.size()) {
        return std::nullopt;
    }
    const int high = NumberText::HexDigitValue(QLatin1Char(text[at]));
    const int low = NumberText::HexDigitValue(QLatin1Char(text[at + 1]));
    if (high < 0 || low < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(high * 16 + low);
}

}  // namespace

Stream Build(const QByteArray& hexText, Kind kind)
{
    Stream stream;
    stream.header =
        kind == Kind::TargetCode ? QByteArrayLiteral("+$TC") : QByteArrayLiteral("+$TD");
    std::uint8_t sum = kind == Kind::TargetCode ? 0xBB : 0xBC;

    qsizetype at = hexText.indexOf(':');
    while (at >= 0) {
        QByteArray fields;  // count, address high, address low, type, data
        qsizetype p = at + 1;
        for (int i = 0; i < 4; ++i, p += 2) {
            const auto b = ByteAt(hexText, p);
            if (!b) {
                break;
            }
            fields.append(static_cast<char>(*b));
        }
        if (fields.size() < 4 || fields[3] == 0x01) {
            break;
        }
        // Going through the unsigned type keeps counts of 0x80 and above positive where char is
        // signed.
        const int count = static_cast<std::uint8_t>(fields[0]);
        for (int i = 0; i < count; ++i, p += 2) {
            const auto b = ByteAt(hexText, p);
            if (!b) {
                break;
            }
            fields.append(static_cast<char>(*b));
        }
        if (fields.size() < 4 + count) {
            break;
        }
        if (fields[3] == 0x00) {
            const QByteArray record = fields.left(3) + '\0' + fields.mid(4);
            for (const char c : record) {
                // The sum wraps at 256: for TD, the record ":03000000020030CB" adds 0x35 to 0xBC
                // and gives 0xF1.
                sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
            }
            stream.raw += record;
        }
        // Here p stands just after the data, so the search passes over the record's checksum and
        // line end.
        at = hexText.indexOf(':', p);
    }
    stream.trailer = '#' + LinkText::Hex(sum, 2);
    return stream;
}

}  // namespace DownloadStream
