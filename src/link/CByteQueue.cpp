/*
 * Fills and drains the ring; both indexes wrap at kStorage, so bytes leave in arrival order.
 */
#include "link/CByteQueue.h"

bool CByteQueue::Push(std::uint8_t byte)
{
    if (Count() == kCapacity) {
        return false;
    }
    m_storage[m_write] = byte;
    m_write = (m_write + 1) % kStorage;
    return true;
}

std::uint8_t CByteQueue::Pop()
{
    const std::uint8_t byte = m_storage[m_read];
    m_read = (m_read + 1) % kStorage;
    return byte;
}
