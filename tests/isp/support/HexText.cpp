/*
 * Turns bytes into Intel HEX text for test images, and writes such text to a file.
 */
#include "HexText.h"

#include <QFile>

namespace IspTest {

QByteArray HexText(int address, std::span<const std::uint8_t> bytes)
{
    QByteArray text;
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        const std::size_t n = std::min<std::size_t>(16, bytes.size() - i);
        const int at = address + static_cast<int>(i);
        std::uint8_t sum = static_cast<std::uint8_t>(n + (at >> 8) + (at & 0xFF));
        QByteArray record = QString::asprintf(":%02X%04X00", unsigned(n), unsigned(at)).toLatin1();
        for (std::size_t k = 0; k < n; ++k) {
            record += QString::asprintf("%02X", bytes[i + k]).toLatin1();
            sum = static_cast<std::uint8_t>(sum + bytes[i + k]);
        }
        // The check byte is the negated sum, so a record's bytes add up to 0 modulo 256: one byte
        // 0x55 at address 0 sums to 0x56 and gets AA.
        record += QString::asprintf("%02X\n", static_cast<std::uint8_t>(-sum)).toLatin1();
        text += record;
    }
    return text + ":00000001FF\n";
}

bool WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A short write counts as failure too.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

}  // namespace IspTest
