#pragma once

#include "isp/IIspPort.h"
#include "link/PortOpenResult.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class CSerialChannel;
class ISerialDevice;
class IUserInterface;

// The one adapter from the programming code to the serial channel's flash-writer variant: the
// channel opens silently, delivers each reply at once and calls the reply notification. All use
// of the channel's interface is here.
class CIspSerialPort : public IIspPort {
public:
    // A termios device of its own.
    explicit CIspSerialPort(IUserInterface& ui);
    // The given device, which must outlive the port.
    CIspSerialPort(IUserInterface& ui, ISerialDevice& device);
    ~CIspSerialPort() override;

    // Where Open goes: a device path (COM names are mapped by the caller), the rate, and the
    // port number the channel stores.
    void SetPort(const QString& path, int baud, int portNumber);
    QString Path() const;

    bool Open() override;
    // Why the last Open failed (Ok after a successful one), for the caller's report.
    PortOpenResult LastOpen() const;
    void Close() override;
    bool IsOpen() const override { return m_open.load(); }
    CIspExchange Converse(const QByteArray& bytes, std::chrono::milliseconds timeout) override;
    void Send(const QByteArray& bytes) override;
    void SetReplyNotification(std::function<void(const QByteArray& reply)> notify) override;

private:
    void Write(const QByteArray& bytes);

    std::unique_ptr<CSerialChannel> m_channel;
    mutable std::mutex m_portMutex;
    QString m_path;
    int m_baud = 57600;
    int m_portNumber = 0;
    std::atomic<bool> m_open{false};
    PortOpenResult m_lastOpen;
};
