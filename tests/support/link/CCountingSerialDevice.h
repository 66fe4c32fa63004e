#pragma once

#include "host/CSerialDevice.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace LinkTest {

// The termios device, counting the bytes that cross the wire in each direction and the frames
// sent (their '#'): what the benchmarks divide by to get the wire time.
class CCountingSerialDevice : public ISerialDevice {
public:
    SerialOpenResult Open(const QString& path, const SerialLineSettings& settings) override
    {
        return m_device.Open(path, settings);
    }
    void Close() override { m_device.Close(); }
    bool IsOpen() const override { return m_device.IsOpen(); }
    std::size_t BytesWaiting() override { return m_device.BytesWaiting(); }
    SerialTransfer Read(std::uint8_t* buffer, std::size_t max) override
    {
        const SerialTransfer t = m_device.Read(buffer, max);
        m_read += t.count;
        return t;
    }
    SerialTransfer Write(const std::uint8_t* bytes, std::size_t count) override
    {
        const SerialTransfer t = m_device.Write(bytes, count);
        m_written += t.count;
        m_framesSent += static_cast<std::size_t>(std::count(bytes, bytes + t.count, '#'));
        return t;
    }
    SerialWait WaitForInput() override { return m_device.WaitForInput(); }
    void Purge() override { m_device.Purge(); }

    void ResetCounts()
    {
        m_read = 0;
        m_written = 0;
        m_framesSent = 0;
    }
    std::size_t Bytes() const { return m_read.load() + m_written.load(); }

    std::atomic<std::size_t> m_read{0};
    std::atomic<std::size_t> m_written{0};
    std::atomic<std::size_t> m_framesSent{0};

private:
    CSerialDevice m_device;
};

}  // namespace LinkTest
