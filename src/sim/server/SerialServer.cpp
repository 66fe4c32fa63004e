#include "server/SerialServer.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace Sim {
namespace {
// A reader that stops taking bytes for this long loses the rest of a reply.
constexpr int kWriteStallMs = 2000;
}  // namespace

CSerialServer::CSerialServer(const CServerConfig& config, CUniqueFd line, CTrafficLog* log)
    : m_config(config),
      m_line(std::move(line)),
      m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_log(log),
      m_faults(config.faults, config.seed),
      m_parser(config.stallTimeout)
{
    // Ten bits a byte: 9600 baud gives about 1.04 ms. A byte time of zero is what Act() and
    // WritePaced() take as unpaced.
    if (config.pacedBaud > 0) {
        m_byteTime = std::chrono::duration_cast<TClock::duration>(
            std::chrono::duration<double>(10.0 / config.pacedBaud));
    }
    m_session = std::make_unique<CWireSession>(
        config.session, [this](std::string reply) { Queue(std::move(reply)); });
}

// The session goes first, while the outbox, the mutex and the eventfd its callback uses still
// exist.
CSerialServer::~CSerialServer()
{
    m_session.reset();
}

void CSerialServer::SetUart(CUniqueFd uart)
{
    m_uart = std::move(uart);
    m_session->Emulator().SetUartSink([this](uint8_t byte) { SendUart(byte); });
}

void CSerialServer::RequestStop()
{
    m_stop = true;
    Wake();
}

// The eventfd adds up writes, so several wake-ups before a read end in one. A counter too full to
// take another write is readable already, so the result can be ignored.
void CSerialServer::Wake()
{
    uint64_t one = 1;
    ssize_t ignored = ::write(m_wake.Get(), &one, sizeof one);
    (void)ignored;
}

void CSerialServer::Queue(std::string reply)
{
    {
        std::lock_guard lock(m_outboxMutex);
        m_outbox.push_back(std::move(reply));
    }
    Wake();
}

// Outside a message there is no stall to time, so poll() waits without limit. Rounding up matters:
// with 0.3 ms left, a timeout of 0 would make the loop spin until the stall is due, while 1 ms
// reaches it.
int CSerialServer::PollTimeoutMs() const
{
    if (!m_parser.InMessage()) {
        return -1;
    }
    auto left = m_parser.StallTimeout() - (TClock::now() - m_lastHeard);
    return int(std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

// Tells the parser how long the line was quiet and acts on whatever it reports. False means that
// acting ended in a deliberate disconnect.
bool CSerialServer::DropStalled()
{
    TClock::time_point now = TClock::now();
    m_messages.clear();
    m_parser.NoteSilence(now - m_lastHeard, m_messages);
    for (const CWireMessage& message : m_messages) {
        if (!Act(message, now)) {
            return false;
        }
    }
    return true;
}

EServeEnd CSerialServer::Serve()
{
    uint8_t buffer[4096];
    m_lastHeard = TClock::now();
    while (!m_stop) {
        if (FlushReplies()) {
            // Bytes that came while the replies went out were not heard late.
            m_lastHeard = TClock::now();
        }
        if (m_disconnected) {
            return EServeEnd::Disconnected;
        }
        // poll() skips the entries of absent descriptors (-1).
        pollfd fds[5] = {{m_line.Get(), POLLIN, 0},
                         {m_wake.Get(), POLLIN, 0},
                         {m_uart.Get(), POLLIN, 0},
                         {m_stopFd, POLLIN, 0},
                         {m_closeWatchFd, POLLIN, 0}};
        int ready = ::poll(fds, 5, PollTimeoutMs());
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return EServeEnd::LineLost;
        }
        if (fds[3].revents != 0) {
            return EServeEnd::Stopped;
        }
        if (ready == 0) {
            if (!DropStalled()) {
                return EServeEnd::Disconnected;
            }
            continue;
        }
        if (fds[4].revents & POLLIN) {
            m_onClose();
        }
        // Emptied before the next FlushReplies(): a reply queued after this read makes the
        // descriptor readable again, so it is not left waiting.
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            ssize_t ignored = ::read(m_wake.Get(), &count, sizeof count);
            (void)ignored;
        }
        // Data is read before a hang-up is considered, so bytes that came ahead of it are still
        // handled.
        if (fds[0].revents & POLLIN) {
            ssize_t n = ::read(m_line.Get(), buffer, sizeof buffer);
            if (n > 0) {
                if (!OnInput(buffer, size_t(n))) {
                    return EServeEnd::Disconnected;
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                return LineLost();
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            return LineLost();
        }
        if (m_uart.Valid() && (fds[2].revents & POLLIN)) {
            ReadUart();
        } else if (m_uart.Valid() && (fds[2].revents & (POLLHUP | POLLERR | POLLNVAL))) {
            // Leaves -1 for the next poll() to skip; the hang-up would otherwise wake the loop
            // again and again.
            m_uart.Reset();
        }
    }
    return EServeEnd::Stopped;
}

void CSerialServer::DrainBeforeDisconnect()
{
    // Closing a pseudo-terminal's master discards what the client has not read yet, so the
    // reply that precedes a deliberate disconnect would be lost with it. Give the client up to
    // a second to read it.
    if (!m_unreadProbe) {
        ::tcdrain(m_line.Get());
        return;
    }
    const auto deadline = TClock::now() + std::chrono::seconds(1);
    while (m_unreadProbe() > 0 && TClock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

EServeEnd CSerialServer::LineLost()
{
    // An unplugged adapter: the device reports a hang-up or an error instead of data.
    if (m_log) {
        m_log->Note("line lost");
    }
    return EServeEnd::LineLost;
}

// The silence before these bytes is judged first, so that they do not continue a message that has
// already stalled.
bool CSerialServer::OnInput(const uint8_t* bytes, size_t count)
{
    if (!DropStalled()) {
        return false;
    }
    if (m_log) {
        m_log->Bytes("RX", {bytes, count});
    }
    TClock::time_point readTime = TClock::now();
    // At 9600 baud, 8 bytes read at once on an idle line are dated 1.04 ms apart, the last some
    // 8.3 ms after the read.
    for (size_t i = 0; i < count; ++i) {
        // A byte cannot have arrived before the one ahead of it plus its own ten bit times.
        m_inputFree = std::max(m_inputFree, readTime) + m_byteTime;
        m_messages.clear();
        m_parser.Feed(bytes[i], m_messages);
        for (const CWireMessage& message : m_messages) {
            if (!Act(message, m_inputFree)) {
                return false;
            }
            if (m_stop) {
                return true;
            }
        }
    }
    // Acting may have taken a while (an erase); silence is counted from when the server
    // listens again.
    m_lastHeard = TClock::now();
    return true;
}

// With pacing, waits until the message's last byte could have arrived. Returns false only after a
// deliberate disconnect; a message the session does not handle is logged and not counted as a
// command for the faults.
bool CSerialServer::Act(const CWireMessage& message, TClock::time_point arrival)
{
    if (m_byteTime.count() > 0) {
        std::this_thread::sleep_until(arrival);
    }
    if (!m_session->Handle(message)) {
        if (m_log) {
            // Indexed by the numeric value of the message kind, so the texts must stay in the
            // order of that enumeration.
            static constexpr const char* kIgnored[] = {
                "", "bad checksum",    "",         "",       "bad download",
                "", "bad flash frame", "overflow", "stalled"};
            m_log->Note(std::string("ignored: ") + kIgnored[size_t(message.kind)]);
        }
        return true;
    }
    m_faults.NoteCommand();
    // The replies queued so far go out before the fault is tried, so a disconnect comes after
    // them.
    FlushReplies();
    if (m_faults.ShouldDisconnect()) {
        if (m_log) {
            m_log->Note("fault: disconnect");
        }
        DrainBeforeDisconnect();
        m_line.Reset();
        m_disconnected = true;
        return false;
    }
    return true;
}

bool CSerialServer::FlushReplies()
{
    bool flushed = false;
    for (;; flushed = true) {
        std::string reply;
        {
            std::lock_guard lock(m_outboxMutex);
            if (m_stop) {
                m_outbox.clear();  // at shutdown nobody waits for the replies still queued
                return flushed;
            }
            if (m_outbox.empty() || !m_line.Valid()) {
                return flushed;
            }
            reply = std::move(m_outbox.front());
            m_outbox.pop_front();
        }
        std::string note;
        std::string bytes = m_faults.Apply(std::move(reply), note);
        if (m_log && !note.empty()) {
            m_log->Note("fault: " + note);
        }
        if (m_faults.DelayMs() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_faults.DelayMs()));
        }
        if (bytes.empty()) {
            continue;
        }
        if (m_log) {
            m_log->Bytes("TX", {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        }
        WritePaced(bytes);
    }
}

void CSerialServer::WritePaced(const std::string& bytes)
{
    if (m_byteTime.count() == 0) {
        WriteNow(bytes.data(), bytes.size());
        return;
    }
    // Byte i is on the PC's side once its ten bits have gone: at start + (i + 1) byte times.
    TClock::time_point start = std::max(TClock::now(), m_outputFree);
    size_t sent = 0;
    while (sent < bytes.size() && !m_stop) {
        std::this_thread::sleep_until(start + m_byteTime * long(sent + 1));
        size_t due = size_t((TClock::now() - start) / m_byteTime);
        due = std::clamp(due, sent + 1, bytes.size());
        if (!WriteNow(bytes.data() + sent, due - sent)) {
            break;
        }
        sent = due;
    }
    m_outputFree = start + m_byteTime * long(bytes.size());
}

bool CSerialServer::WriteNow(const char* bytes, size_t count)
{
    while (count > 0) {
        ssize_t n = ::write(m_line.Get(), bytes, count);
        if (n > 0) {
            bytes += n;
            count -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN && !m_stop) {
            // A client that stopped reading: wait a while for room, but not past a stop.
            pollfd fds[2] = {{m_line.Get(), POLLOUT, 0}, {m_stopFd, POLLIN, 0}};
            if (::poll(fds, 2, kWriteStallMs) > 0 && (fds[0].revents & POLLOUT) &&
                fds[1].revents == 0) {
                continue;
            }
        }
        if (m_log) {
            m_log->Note("output stalled: " + std::to_string(count) + " bytes dropped");
        }
        return false;
    }
    return true;
}

void CSerialServer::ReadUart()
{
    uint8_t buffer[256];
    ssize_t n = ::read(m_uart.Get(), buffer, sizeof buffer);
    if (n <= 0) {
        return;
    }
    if (m_log) {
        m_log->Bytes("UART<", {buffer, size_t(n)});
    }
    m_session->Emulator().FeedUart({buffer, size_t(n)});
}

void CSerialServer::SendUart(uint8_t byte)
{
    // Runs on whichever thread runs the core. A full line (nobody reading) drops the byte, as
    // a real serial port with nothing connected would.
    if (m_log) {
        m_log->Bytes("UART>", {&byte, 1});
    }
    ssize_t ignored = ::write(m_uart.Get(), &byte, 1);
    (void)ignored;
}

}  // namespace Sim
