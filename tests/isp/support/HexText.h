#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>

namespace IspTest {

// Intel HEX data records of up to 16 bytes for the bytes from `address`, then the end record.
QByteArray HexText(int address, std::span<const std::uint8_t> bytes);
// Writes the text to a file; false when it cannot.
bool WriteText(const QString& path, const QByteArray& text);

}  // namespace IspTest
