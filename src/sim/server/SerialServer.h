#pragma once

#include "server/FaultInjector.h"
#include "server/FrameParser.h"
#include "server/SerialLine.h"
#include "server/TrafficLog.h"
#include "server/WireSession.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Serves one line: reads the PC's bytes, cuts them into messages, lets the session act on
// them and writes the replies back, with the timing of a real line when a baud rate is given,
// the faults of --fault, the traffic log of --log and the target's serial port on a second
// line. Runs on the thread that calls Serve(); tests run it on a thread of their own over an
// openpty() pair and talk to the device side like the PC does.
namespace Sim {

struct CServerConfig {
    CSessionConfig session;
    // Line timing at this rate, 10 bit times a byte, both ways: a command is acted upon no
    // earlier than its last byte could have arrived, and reply bytes leave at the line rate.
    // 0: as fast as the line takes them (and for a real serial device, whose UART paces).
    int pacedBaud = 0;
    CFaultSettings faults;
    uint64_t seed = 1;
    // A message the line has gone quiet in for longer than this is dropped.
    std::chrono::milliseconds stallTimeout = CFrameParser::kDefaultStallTimeout;
};

enum class EServeEnd { Stopped, LineLost, Disconnected };

class CSerialServer {
public:
    CSerialServer(const CServerConfig& config, CUniqueFd line, CTrafficLog* log = nullptr);
    ~CSerialServer();
    CSerialServer(const CSerialServer&) = delete;
    CSerialServer& operator=(const CSerialServer&) = delete;

    // The master side of the target's serial port line; call before Serve().
    void SetUart(CUniqueFd uart);
    // How many reply bytes the client has not read yet (a pseudo-terminal line); without it,
    // the line is drained with tcdrain before a deliberate disconnect.
    void SetUnreadProbe(std::function<int()> probe) { m_unreadProbe = std::move(probe); }

    // A descriptor that turns readable when a client has closed the line, and what to do then;
    // call before Serve().
    void SetCloseWatch(int fd, std::function<void()> onClose)
    {
        m_closeWatchFd = fd;
        m_onClose = std::move(onClose);
    }

    // A descriptor that turns readable when the serving is to end (the stop signals' pipe);
    // call before Serve().
    void SetStopFd(int fd) { m_stopFd = fd; }

    EServeEnd Serve();
    // Ends Serve() soon; safe from any thread while the server exists. Not for signal
    // handlers: they write into the stop descriptor instead.
    void RequestStop();

    CWireSession& Session() { return *m_session; }

private:
    using TClock = std::chrono::steady_clock;

    void Queue(std::string reply);
    EServeEnd LineLost();
    void DrainBeforeDisconnect();
    bool OnInput(const uint8_t* bytes, size_t count);
    bool Act(const CWireMessage& message, TClock::time_point arrival);
    int PollTimeoutMs() const;
    bool DropStalled();
    // True when a reply went out.
    bool FlushReplies();
    void WritePaced(const std::string& bytes);
    bool WriteNow(const char* bytes, size_t count);
    void ReadUart();
    void SendUart(uint8_t byte);
    void Wake();

    CServerConfig m_config;
    CUniqueFd m_line;
    std::function<int()> m_unreadProbe;
    CUniqueFd m_uart;
    CUniqueFd m_wake;         // eventfd: replies waiting, or a stop request
    int m_stopFd = -1;        // not owned
    int m_closeWatchFd = -1;  // not owned
    std::function<void()> m_onClose;
    CTrafficLog* m_log;
    CFaultInjector m_faults;
    CFrameParser m_parser;
    std::vector<CWireMessage> m_messages;
    std::atomic<bool> m_stop{false};
    bool m_disconnected = false;
    std::mutex m_outboxMutex;
    std::deque<std::string> m_outbox;
    TClock::duration m_byteTime{0};
    TClock::time_point m_lastHeard{};   // since then the line has been quiet
    TClock::time_point m_inputFree{};   // when the last byte read could have arrived
    TClock::time_point m_outputFree{};  // when the line is free to send again
    // Last: the session's runner thread may still queue replies while it is being destroyed.
    std::unique_ptr<CWireSession> m_session;
};

}  // namespace Sim
