#pragma once

#include <QByteArray>

#include <cstdint>

// Where the emulator protocol puts its bytes: texts (frames, download headers and trailers)
// through the traffic log and the port, and the raw bytes of a download straight to the port.
class IFrameSink {
public:
    virtual ~IFrameSink() = default;
    virtual void SendText(const QByteArray& text) = 0;
    virtual void WriteRawByte(std::uint8_t byte) = 0;
};
