#pragma once

#include "host/ISerialDevice.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>

// A POSIX serial port (also a pseudo-terminal): opened O_RDWR|O_NOCTTY|O_NONBLOCK, exclusive
// through flock, which holds for root too, and TIOCEXCL, which keeps out programs that take no
// lock and is cleared again on Close (the terminal outlives our descriptor when another process,
// such as the simulator holding its pseudo-terminal, keeps it open). Raw 8N1 without flow
// control, DTR and RTS raised where the device has modem lines. Waits poll the port together
// with an eventfd that Close signals, so Close releases a waiting reader or writer at once.
// A hang-up (POLLHUP, EIO, end of file) is reported as a lost device, never read as "no data".
class CSerialDevice : public ISerialDevice {
public:
    // What a Write may leave unsent when it returns: one full-speed USB packet, what an adapter
    // takes in at once (a 16550 UART holds 16). Byte-by-byte writes keep the line busy without
    // gaps, commands shorter than this never wait, and a reply time-out armed after a Write
    // starts at most this many byte times early (67 ms at 9600 baud).
    static constexpr std::size_t kTransmitterBytes = 64;

    CSerialDevice() = default;
    ~CSerialDevice() override;
    CSerialDevice(const CSerialDevice&) = delete;
    CSerialDevice& operator=(const CSerialDevice&) = delete;

    SerialOpenResult Open(const QString& path, const SerialLineSettings& settings) override;
    void Close() override;
    bool IsOpen() const override;

    std::size_t BytesWaiting() override;
    SerialTransfer Read(std::uint8_t* buffer, std::size_t max) override;
    // After a Write reported the device lost, later ones return at once, lost, until Open.
    SerialTransfer Write(const std::uint8_t* bytes, std::size_t count) override;
    SerialWait WaitForInput() override;
    void Purge() override;

    // The rate the port runs at (0 when closed), as the driver reports it.
    int CurrentBaud() const;
    // Bytes written that have not left yet: the driver's output queue, or on a pseudo-terminal
    // (whose queue always reads empty, as it has no transmitter) the bytes a line at the set
    // rate would still be sending, until the far side answers.
    std::size_t UnsentBytes() const;

private:
    using Clock = std::chrono::steady_clock;
    enum class Sent { Yes, Released, Lost };

    void CloseLocked();
    int WriteTimeoutMs(std::size_t count) const;
    SerialTransfer WriteLocked(const std::uint8_t* bytes, std::size_t count,
                               Clock::time_point deadline);
    // Waits until at most kTransmitterBytes are unsent, Close or the deadline.
    Sent WaitUntilSent(Clock::time_point deadline) const;
    // Sleeps up to `span` or until Close or a hang-up of the port.
    Sent Pause(std::chrono::nanoseconds span) const;
    void NoteHandedOver(std::size_t count);
    void NoteAnswer();

    // m_lifeMutex serialises Open and Close. The descriptors are used under a shared lock of
    // m_ioMutex and closed under an exclusive one; Close signals the eventfd before it asks for
    // the exclusive lock, so a waiter holding the shared lock lets go at once. m_writeMutex
    // keeps one Write at a time (taken before the shared lock, so writers queued behind a
    // blocked one hold nothing that Close needs).
    std::mutex m_lifeMutex;
    mutable std::shared_mutex m_ioMutex;
    std::mutex m_writeMutex;
    int m_fd = -1;
    std::atomic<int> m_releaseFd{-1};
    SerialLineSettings m_settings;
    bool m_exclusive = false;       // TIOCEXCL is ours to clear
    bool m_pseudoTerminal = false;  // no transmitter: its progress follows the rate
    int m_lineBaud = 300;           // the rate the writes are timed by
    std::chrono::nanoseconds m_byteTime{0};
    std::atomic<Clock::rep> m_lineFreeAt{0};  // pseudo-terminal: when the last byte is out
    std::atomic<bool> m_lost{false};
};
