#include "server/RunServer.h"

#include "server/SerialServer.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace Sim {
namespace {

// The write end of the stop pipe, for the signal handler. The pipe is made once and never
// closed, so a handler still running on another thread while a server ends can only ever
// write into it; a byte left there is drained before the next server starts.
std::atomic<int> g_stopPipeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Only async-signal-safe calls here: the server learns of the stop by polling the pipe.
void OnSignal(int)
{
    const int savedErrno = errno;
    const int fd = g_stopPipeWrite.load(std::memory_order_acquire);
    if (fd >= 0) {
        const char byte = 's';
        ssize_t ignored = ::write(fd, &byte, 1);
        (void)ignored;
    }
    errno = savedErrno;
}

// The read end of the stop pipe, or -1 when it cannot be made.
int StopPipe()
{
    static const int readEnd = [] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            return -1;
        }
        g_stopPipeWrite.store(fds[1], std::memory_order_release);
        return fds[0];
    }();
    return readEnd;
}

// SIGINT and SIGTERM end the serving, also when they come while the line is being set up
// (the byte waits in the pipe); the previous handlers come back afterwards.
class CStopSignals {
public:
    CStopSignals() : m_pipe(StopPipe())
    {
        char stale[64];
        while (m_pipe >= 0 && ::read(m_pipe, stale, sizeof stale) > 0) {
        }
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
    }
    ~CStopSignals()
    {
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
    }
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;
    int ReadEnd() const { return m_pipe; }

private:
    int m_pipe;
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};

// Reads standard input until it ends, then stops the server as a signal would. The thread is
// left to end with the process: it holds nothing but the read.
void StopAtEndOfInput()
{
    std::thread([] {
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EINTR)) {
                break;
            }
        }
        OnSignal(0);
    }).detach();
}

bool OpenLinkedPty(const std::string& path, CPtyPair& pty, CDeviceLink& link, std::string& error)
{
    return pty.Open(error) && link.Create(path, pty.DevicePath(), error);
}

int Fail(const std::string& error)
{
    std::cerr << "rariro-sim: " << error << "\n";
    return 1;
}

}  // namespace

int RunServer(const CServerOptions& options)
{
    CStopSignals signals;
    if (signals.ReadEnd() < 0) {
        return Fail("cannot make the pipe that hands the stop signals to the server");
    }
    if (options.stopOnEof) {
        StopAtEndOfInput();
    }
    std::string error;
    // The log first: it cannot fail once a link is there for a client to find.
    CTrafficLog log;
    if (!options.logPath.empty() && !log.Open(options.logPath, error)) {
        return Fail(error);
    }
    CPtyPair linePty;
    CDeviceLink lineLink;
    CUniqueFd line;
    std::string where;
    if (!options.linkPath.empty()) {
        if (!OpenLinkedPty(options.linkPath, linePty, lineLink, error)) {
            return Fail(error);
        }
        line = std::move(linePty.Master());
        where = options.linkPath + " -> " + linePty.DevicePath();
    } else {
        int baud = options.baud > 0 ? options.baud : 9600;
        line = OpenSerialDevice(options.ttyPath, baud, error);
        if (!line.Valid()) {
            return Fail(error);
        }
        where = options.ttyPath;
    }

    CPtyPair uartPty;
    CDeviceLink uartLink;
    if (!options.uartPath.empty() && !OpenLinkedPty(options.uartPath, uartPty, uartLink, error)) {
        return Fail(error);
    }

    CServerConfig config;
    config.session.device = options.device;
    config.session.writerStatus = options.writerStatus;
    config.session.eraseMs = options.eraseMs;
    // On a real device the UART gives the timing; on a pseudo-terminal only --baud does.
    config.pacedBaud = options.linkPath.empty() ? 0 : options.baud;
    config.faults = options.faults;
    config.seed = options.seed;
    CSerialServer server(config, std::move(line), log.IsOpen() ? &log : nullptr);
    server.SetStopFd(signals.ReadEnd());
    if (!options.linkPath.empty()) {
        server.SetUnreadProbe([&linePty] { return linePty.UnreadByClient(); });
        server.SetCloseWatch(linePty.CloseWatch(), [&linePty] { linePty.ForgetClosedClient(); });
    }
    if (uartPty.Master().Valid()) {
        server.SetUart(std::move(uartPty.Master()));
    }

    const CWriterProfile& writer = WriterProfile(options.device.writerIndex);
    std::string speed =
        options.linkPath.empty()
            ? ", " + std::to_string(options.baud > 0 ? options.baud : 9600) + " baud"
        : options.baud > 0 ? ", timed as " + std::to_string(options.baud) + " baud"
                           : "";
    std::string uart = options.uartPath.empty()
                           ? ""
                           : "; target UART on " + options.uartPath + " -> " + uartPty.DevicePath();
    std::printf("rariro-sim: emulator and programmer for %s (writer %s) on %s%s%s\n",
                options.device.ideOption.c_str(), writer.name, where.c_str(), speed.c_str(),
                uart.c_str());
    std::fflush(stdout);

    EServeEnd end = server.Serve();
    if (end == EServeEnd::LineLost) {
        return Fail("the line " + where + " was lost");
    }
    return 0;
}

int RunServerFromArguments(const std::vector<std::string>& args, std::string& usageError)
{
    CServerOptions options;
    if (!ParseServerOptions(args, options, usageError)) {
        return 2;
    }
    return RunServer(options);
}

}  // namespace Sim
