#pragma once

#include <QByteArray>

#include <cstdint>
#include <span>

// The flash writer's text dump as it writes one (mask.bin): every byte as "%2.2X " and a line
// feed after every sixteenth. The reader is in writer/.
QByteArray FormatTextDump(std::span<const std::uint8_t> bytes);
