#pragma once

#include "host/CSerialDevice.h"

#include <QByteArray>
#include <QList>

#include <mutex>

namespace IspTest {

// The termios device, keeping every write call's bytes so a test can read what went on the wire.
class CRecordingSerialDevice : public ISerialDevice {
public:
    SerialOpenResult Open(const QString& path, const SerialLineSettings& settings) override;
    void Close() override { m_device.Close(); }
    bool IsOpen() const override { return m_device.IsOpen(); }
    std::size_t BytesWaiting() override { return m_device.BytesWaiting(); }
    SerialTransfer Read(std::uint8_t* buffer, std::size_t max) override;
    SerialTransfer Write(const std::uint8_t* bytes, std::size_t count) override;
    SerialWait WaitForInput() override { return m_device.WaitForInput(); }
    void Purge() override { m_device.Purge(); }

    // Each write call, in order.
    QList<QByteArray> Writes() const;
    // All written bytes.
    QByteArray Written() const;
    // The write calls that start with the prefix.
    QList<QByteArray> WritesStartingWith(const QByteArray& prefix) const;
    SerialLineSettings LastSettings() const;
    void Clear();

private:
    CSerialDevice m_device;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_writes;
    SerialLineSettings m_settings;
};

}  // namespace IspTest
