/*
 * Carries the programming code's commands over a serial channel and hands back the reply, the loss
 * or the time-out as an exchange. SetPort stores where to go, and Open must succeed before
 * Converse or Send puts bytes on the wire. Converse resets the reply state, writes, then waits on
 * the channel's reply slot; Send does the first two and leaves the reply to the notification. A
 * mutex guards the port settings and the opening and closing, while the open flag is atomic so
 * that it can be read without that lock.
 */
#include "isp/CIspSerialPort.h"

#include "link/CSerialChannel.h"

// The flash writer's channel opens silently: the operation that opened it reports the failure.
CIspSerialPort::CIspSerialPort(IUserInterface& /*ui*/)
    : m_channel(std::make_unique<CSerialChannel>(CSerialChannel::Variant::FlashWriter))
{}

CIspSerialPort::CIspSerialPort(IUserInterface& /*ui*/, ISerialDevice& device)
    : m_channel(std::make_unique<CSerialChannel>(device, CSerialChannel::Variant::FlashWriter))
{}

CIspSerialPort::~CIspSerialPort()
{
    // The callback goes first, so that closing the channel finds none to call while the owner is
    // being torn down.
    m_channel->SetReplyNotification({});
    Close();
}

void CIspSerialPort::SetPort(const QString& path, int baud, int portNumber)
{
    std::lock_guard lock(m_portMutex);
    m_path = path;
    m_baud = baud;
    m_portNumber = portNumber;
}

QString CIspSerialPort::Path() const
{
    std::lock_guard lock(m_portMutex);
    return m_path;
}

bool CIspSerialPort::Open()
{
    std::lock_guard lock(m_portMutex);
    if (m_open) {
        return true;
    }
    m_lastOpen = m_channel->Open(m_path, m_baud, m_portNumber);
    m_open = m_lastOpen.Ok();
    return m_open;
}

PortOpenResult CIspSerialPort::LastOpen() const
{
    std::lock_guard lock(m_portMutex);
    return m_lastOpen;
}

void CIspSerialPort::Close()
{
    std::lock_guard lock(m_portMutex);
    m_channel->Close();
    m_open = false;
}

void CIspSerialPort::Write(const QByteArray& bytes)
{
    // One write for the whole command: the same bytes on the wire as one call per byte, without
    // a system call per byte.
    m_channel->Write(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                     static_cast<std::size_t>(bytes.size()));
}

CIspExchange CIspSerialPort::Converse(const QByteArray& bytes, std::chrono::milliseconds timeout)
{
    CIspExchange exchange;
    if (!m_open) {
        return exchange;
    }
    CReplySlot& slot = m_channel->ReplySlot();
    // Reset before the write: done afterwards, it could wipe a reply that came quickly.
    m_channel->ResetReplyState();
    Write(bytes);
    CReplySlot::Outcome outcome = slot.Wait({}, timeout);
    if (outcome == CReplySlot::Outcome::Pending && !slot.MarkTimedOut()) {
        outcome = CReplySlot::Outcome::Reply;  // it arrived as the time-out passed
    }
    switch (outcome) {
    case CReplySlot::Outcome::Reply:
        exchange.outcome = CIspExchange::Outcome::Reply;
        exchange.text = slot.Text();
        // The text is taken before the slot is given up.
        slot.Release();
        break;
    case CReplySlot::Outcome::Lost:
        exchange.outcome = CIspExchange::Outcome::Lost;
        break;
    default:
        break;
    }
    return exchange;
}

void CIspSerialPort::Send(const QByteArray& bytes)
{
    if (!m_open) {
        return;
    }
    m_channel->ResetReplyState();
    Write(bytes);
}

void CIspSerialPort::SetReplyNotification(std::function<void(const QByteArray& reply)> notify)
{
    // An empty function must not be wrapped: the lambda below would look set and throw when
    // called.
    if (!notify) {
        m_channel->SetReplyNotification({});
        return;
    }
    CReplySlot& slot = m_channel->ReplySlot();
    m_channel->SetReplyNotification([&slot, notify = std::move(notify)] { notify(slot.Text()); });
}
