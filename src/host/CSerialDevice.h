#pragma once

#include "host/ISerialDevice.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>

// A POSIX serial port (also a pseudo-terminal): opened O_RDWR|O_NOCTTY|O_NONBLOCK, exclusive
// through TIOCEXCL and flock (root ignores TIOCEXCL alone), raw 8N1 without flow control, DTR
// and RTS raised where the device has modem lines. Waits poll the port together with an eventfd
// that Close signals, so Close releases a waiting reader or writer at once. A hang-up (POLLHUP,
// EIO, end of file) is reported as a lost device, never read as "no data".
class CSerialDevice : public ISerialDevice {
public:
    CSerialDevice() = default;
    ~CSerialDevice() override;
    CSerialDevice(const CSerialDevice&) = delete;
    CSerialDevice& operator=(const CSerialDevice&) = delete;

    SerialOpenStatus Open(const QString& path, const SerialLineSettings& settings) override;
    void Close() override;
    bool IsOpen() const override;

    std::size_t BytesWaiting() override;
    SerialTransfer Read(std::uint8_t* buffer, std::size_t max) override;
    SerialTransfer Write(const std::uint8_t* bytes, std::size_t count) override;
    SerialWait WaitForInput() override;
    void Purge() override;

    // The rate the port runs at (0 when closed), as the driver reports it.
    int CurrentBaud() const;

private:
    void CloseLocked();
    int WriteTimeoutMs(std::size_t count) const;

    // m_lifeMutex serialises Open and Close. The descriptors are used under a shared lock of
    // m_ioMutex and closed under an exclusive one; Close signals the eventfd before it asks for
    // the exclusive lock, so a waiter holding the shared lock lets go at once.
    std::mutex m_lifeMutex;
    mutable std::shared_mutex m_ioMutex;
    int m_fd = -1;
    std::atomic<int> m_releaseFd{-1};
    SerialLineSettings m_settings;
};
