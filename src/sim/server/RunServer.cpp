#include "server/RunServer.h"

#include "server/SerialServer.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

namespace Sim {
namespace {

std::atomic<CSerialServer*> g_server{nullptr};
std::atomic<bool> g_stopRequested{false};

void OnSignal(int)
{
    g_stopRequested = true;
    if (CSerialServer* server = g_server.load()) {
        server->RequestStop();
    }
}

// SIGINT and SIGTERM end the serving, also when they come while the line is being set up;
// the previous handlers come back afterwards.
class CStopSignals {
public:
    CStopSignals()
    {
        g_stopRequested = false;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
    }
    ~CStopSignals()
    {
        g_server = nullptr;
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
    }
    void Detach() { g_server = nullptr; }
    void Attach(CSerialServer& server)
    {
        g_server = &server;
        if (g_stopRequested) {
            server.RequestStop();
        }
    }

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};

bool OpenLinkedPty(const std::string& path, CPtyPair& pty, CDeviceLink& link, std::string& error)
{
    return pty.Open(error) && link.Create(path, pty.DevicePath(), error);
}

}  // namespace

int RunServer(const CServerOptions& options)
{
    CStopSignals signals;
    std::string error;
    CPtyPair linePty;
    CDeviceLink lineLink;
    CUniqueFd line;
    std::string where;
    if (!options.linkPath.empty()) {
        if (!OpenLinkedPty(options.linkPath, linePty, lineLink, error)) {
            std::cerr << "rariro-sim: " << error << "\n";
            return 1;
        }
        line = std::move(linePty.Master());
        where = options.linkPath + " -> " + linePty.DevicePath();
    } else {
        int baud = options.baud > 0 ? options.baud : 9600;
        line = OpenSerialDevice(options.ttyPath, baud, error);
        if (!line.Valid()) {
            std::cerr << "rariro-sim: " << error << "\n";
            return 1;
        }
        where = options.ttyPath;
    }

    CPtyPair uartPty;
    CDeviceLink uartLink;
    if (!options.uartPath.empty() && !OpenLinkedPty(options.uartPath, uartPty, uartLink, error)) {
        std::cerr << "rariro-sim: " << error << "\n";
        return 1;
    }
    CTrafficLog log;
    if (!options.logPath.empty() && !log.Open(options.logPath)) {
        std::cerr << "rariro-sim: cannot open the log " << options.logPath << "\n";
        return 1;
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
    if (!options.linkPath.empty()) {
        server.SetUnreadProbe([&linePty] { return linePty.UnreadByClient(); });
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

    signals.Attach(server);
    EServeEnd end = server.Serve();
    signals.Detach();
    if (end == EServeEnd::LineLost) {
        std::cerr << "rariro-sim: the line " << where << " was lost\n";
        return 1;
    }
    return 0;
}

int RunServerFromArguments(const std::vector<std::string>& args)
{
    CServerOptions options;
    std::string error;
    if (!ParseServerOptions(args, options, error)) {
        std::cerr << "rariro-sim: " << error << "\n" << ServerUsage();
        return 2;
    }
    if (options.help) {
        std::cout << ServerUsage();
        return 0;
    }
    return RunServer(options);
}

}  // namespace Sim
