#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The receive queue between the serial reader and reply assembly: a ring of 8192 bytes that
// holds at most 8191 (one slot stays empty to tell full from empty). Single-threaded: the
// reader thread both fills and drains it.
class CByteQueue {
public:
    static constexpr std::size_t kStorage = 8192;
    static constexpr std::size_t kCapacity = kStorage - 1;

    std::size_t Count() const { return (m_write + kStorage - m_read) % kStorage; }
    std::size_t FreeRoom() const { return kCapacity - Count(); }
    bool Empty() const { return m_write == m_read; }

    // False (and nothing stored) when the queue is full.
    bool Push(std::uint8_t byte);
    // Only when not Empty().
    std::uint8_t Pop();
    void Clear() { m_read = m_write = 0; }

private:
    std::array<std::uint8_t, kStorage> m_storage{};
    std::size_t m_write = 0;
    std::size_t m_read = 0;
};
