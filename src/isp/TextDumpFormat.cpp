/*
 * Turns bytes into upper-case hexadecimal text in one pass.
 */
#include "isp/TextDumpFormat.h"

QByteArray FormatTextDump(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QByteArray text;
    // The exact final size: 17 bytes take 51 characters and one line feed.
    text.reserve(static_cast<qsizetype>(bytes.size() * 3 + bytes.size() / 16));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
        text += ' ';
        if (i % 16 == 15) {
            text += '\n';
        }
    }
    return text;
}
