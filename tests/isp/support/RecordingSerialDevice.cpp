/*
 * Passes serial calls on to the real device and keeps a copy of the last line settings and of each
 * write, under one mutex so that a test can read them while another thread is writing.
 */
#include "RecordingSerialDevice.h"

namespace IspTest {

SerialOpenResult CRecordingSerialDevice::Open(const QString& path,
                                              const SerialLineSettings& settings)
{
    {
        std::lock_guard lock(m_mutex);
        m_settings = settings;
    }
    return m_device.Open(path, settings);
}

SerialTransfer CRecordingSerialDevice::Read(std::uint8_t* buffer, std::size_t max)
{
    return m_device.Read(buffer, max);
}

SerialTransfer CRecordingSerialDevice::Write(const std::uint8_t* bytes, std::size_t count)
{
    {
        // The record is made before the bytes go out, so whoever sees the reply also finds its
        // write. The lock ends before the device call, which may block.
        std::lock_guard lock(m_mutex);
        m_writes.append(
            QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count)));
    }
    return m_device.Write(bytes, count);
}

QList<QByteArray> CRecordingSerialDevice::Writes() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

QByteArray CRecordingSerialDevice::Written() const
{
    std::lock_guard lock(m_mutex);
    QByteArray all;
    for (const QByteArray& w : m_writes) {
        all += w;
    }
    return all;
}

QList<QByteArray> CRecordingSerialDevice::WritesStartingWith(const QByteArray& prefix) const
{
    QList<QByteArray> matching;
    // Writes() takes the lock and returns a copy; locking here as well would deadlock, as the
    // mutex is not recursive.
    for (const QByteArray& w : Writes()) {
        if (w.startsWith(prefix)) {
            matching.append(w);
        }
    }
    return matching;
}

SerialLineSettings CRecordingSerialDevice::LastSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void CRecordingSerialDevice::Clear()
{
    std::lock_guard lock(m_mutex);
    m_writes.clear();
}

}  // namespace IspTest
