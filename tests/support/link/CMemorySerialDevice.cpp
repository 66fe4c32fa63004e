/*
 * Moves fed bytes through two stages: Feed queues pieces in m_arrivals, WaitForInput takes one
 * into m_available, and Read drains that. One mutex guards the state, and one condition variable
 * serves both the waiting reader and a test in WaitUntilDrained, hence notify_all. Close, HangUp
 * and FailWait each release a reader that is blocked.
 */
#include "support/link/CMemorySerialDevice.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

CMemorySerialDevice::CMemorySerialDevice(std::uint32_t seed) : m_random(seed)
{}

void CMemorySerialDevice::Feed(const QByteArray& bytes, Split split)
{
    {
        std::lock_guard lock(m_mutex);
        qsizetype at = 0;
        while (at < bytes.size()) {
            qsizetype size = bytes.size() - at;
            if (split == Split::OneByOne) {
                size = 1;
            } else if (split == Split::Random) {
                // The lower bound of 1 keeps pieces non-empty and the loop finite. Five bytes may
                // arrive as 3, 1 and 1.
                size = std::uniform_int_distribution<qsizetype>(1, size)(m_random);
            }
            // A copy of its own: the far side's text is not shared with the reader's thread.
            m_arrivals.emplace_back(bytes.constData() + at, size);
            at += size;
        }
    }
    m_changed.notify_all();
}

bool CMemorySerialDevice::WaitUntilDrained(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        // Empty queues are not enough: the reader may still be working on its last burst until it
        // waits again.
        return m_arrivals.empty() && m_available.isEmpty() && m_readerWaiting;
    });
}

void CMemorySerialDevice::HangUp()
{
    {
        std::lock_guard lock(m_mutex);
        m_lost = true;
    }
    m_changed.notify_all();
}

void CMemorySerialDevice::FailWait()
{
    {
        std::lock_guard lock(m_mutex);
        m_waitFails = true;
    }
    m_changed.notify_all();
}

QByteArray CMemorySerialDevice::Written() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

std::vector<std::size_t> CMemorySerialDevice::WriteSizes() const
{
    std::lock_guard lock(m_mutex);
    return m_writeSizes;
}

void CMemorySerialDevice::ClearWritten()
{
    std::lock_guard lock(m_mutex);
    m_written.clear();
    m_writeSizes.clear();
}

void CMemorySerialDevice::SetOnWrite(std::function<void(const QByteArray&)> onWrite)
{
    std::lock_guard lock(m_mutex);
    m_onWrite = std::move(onWrite);
}

void CMemorySerialDevice::SetOpenStatus(SerialOpenStatus status, int error)
{
    std::lock_guard lock(m_mutex);
    m_openStatus = status;
    m_openError = error;
}

QString CMemorySerialDevice::LastPath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

SerialLineSettings CMemorySerialDevice::LastSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

int CMemorySerialDevice::OpenCount() const
{
    std::lock_guard lock(m_mutex);
    return m_openCount;
}

SerialOpenResult CMemorySerialDevice::Open(const QString& path, const SerialLineSettings& settings)
{
    {
        std::lock_guard lock(m_mutex);
        m_path = path;
        m_settings = settings;
        // A refused open is counted too, and its path and settings are kept.
        ++m_openCount;
        m_open = m_openStatus == SerialOpenStatus::Ok;
        m_lost = false;
        m_waitFails = false;
        m_arrivals.clear();
        m_available.clear();
    }
    m_changed.notify_all();
    std::lock_guard lock(m_mutex);
    if (m_openStatus != SerialOpenStatus::Ok) {
        // Set after the notification and the second lock, so that neither can overwrite it.
        errno = m_openError;
    }
    return m_openStatus;
}

void CMemorySerialDevice::Close()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    m_changed.notify_all();
}

bool CMemorySerialDevice::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

std::size_t CMemorySerialDevice::BytesWaiting()
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(m_available.size());
}

SerialTransfer CMemorySerialDevice::Read(std::uint8_t* buffer, std::size_t max)
{
    std::lock_guard lock(m_mutex);
    const std::size_t n = std::min(max, static_cast<std::size_t>(m_available.size()));
    if (n == 0) {
        // Loss shows only once m_available is empty, so a burst already taken can be read to its
        // end after a hang-up.
        return {0, m_lost};
    }
    std::memcpy(buffer, m_available.constData(), n);
    m_available.remove(0, static_cast<qsizetype>(n));
    return {n, false};
}

SerialTransfer CMemorySerialDevice::Write(const std::uint8_t* bytes, std::size_t count)
{
    std::function<void(const QByteArray&)> onWrite;
    const QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count));
    {
        std::lock_guard lock(m_mutex);
        if (!m_open || m_lost) {
            return {0, m_lost};
        }
        m_written += data;
        m_writeSizes.push_back(count);
        // Copied under the lock but called after its release: an answering callback calls Feed,
        // which takes the same non-recursive mutex.
        onWrite = m_onWrite;
    }
    if (onWrite) {
        onWrite(data);
    }
    return {count, false};
}

SerialWait CMemorySerialDevice::WaitForInput()
{
    std::unique_lock lock(m_mutex);
    // Bytes left by a short Read are offered again before a new burst is taken, so bursts never
    // merge.
    if (!m_available.isEmpty()) {
        return SerialWait::DataReady;
    }
    // Announced before blocking, because WaitUntilDrained depends on this flag.
    m_readerWaiting = true;
    m_changed.notify_all();
    m_changed.wait(lock,
                   [this] { return !m_open || m_lost || m_waitFails || !m_arrivals.empty(); });
    m_readerWaiting = false;
    // Closing outranks a failed wait, which outranks loss, and all three outrank data: pieces
    // still queued at a hang-up are not delivered.
    if (!m_open) {
        return SerialWait::Released;
    }
    if (m_waitFails) {
        return SerialWait::Error;
    }
    if (m_lost) {
        return SerialWait::Lost;
    }
    m_available = m_arrivals.front();
    m_arrivals.pop_front();
    return SerialWait::DataReady;
}

void CMemorySerialDevice::Purge()
{
    // Drops input at both stages; the record of writes stays.
    std::lock_guard lock(m_mutex);
    m_arrivals.clear();
    m_available.clear();
}
