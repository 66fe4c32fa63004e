// Round trips of the simulator over a real pseudo-terminal: with --baud 57600 line timing a
// round trip must cost the wire time of its bytes and not much more; unpaced, it shows what
// the server itself adds.
#include "server/SerialServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// "+$mI,0,2#XX" (11 bytes) answered by "+$0000#C0" (9 bytes): 20 bytes on the wire, as a
// 10-byte command with a 10-byte reply.
const std::string kCommand = "+$mI,0,2#70";
const std::string kReply = "+$0000#C0";

std::map<int, std::vector<double>> g_roundTripsMs;  // by paced baud rate (0: unpaced)

class CServedPty {
public:
    explicit CServedPty(int baud)
    {
        std::string error;
        if (!m_pty.Open(error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        Sim::CServerConfig config;
        config.pacedBaud = baud;
        m_server = std::make_unique<Sim::CSerialServer>(config, std::move(m_pty.Master()));
        m_thread = std::thread([this] { m_server->Serve(); });
        m_client = ::open(m_pty.DevicePath().c_str(), O_RDWR | O_NOCTTY);
        termios tio{};
        tcgetattr(m_client, &tio);
        cfmakeraw(&tio);
        tcsetattr(m_client, TCSANOW, &tio);
    }
    ~CServedPty()
    {
        ::close(m_client);
        m_server->RequestStop();
        m_thread.join();
    }

    // One command out, its whole reply in; false on a wrong or missing reply.
    bool RoundTrip()
    {
        if (::write(m_client, kCommand.data(), kCommand.size()) != ssize_t(kCommand.size())) {
            return false;
        }
        std::string reply;
        while (reply.size() < kReply.size()) {
            pollfd in{m_client, POLLIN, 0};
            if (::poll(&in, 1, 2000) <= 0) {
                return false;
            }
            char buffer[64];
            ssize_t n = ::read(m_client, buffer, sizeof buffer);
            if (n <= 0) {
                return false;
            }
            reply.append(buffer, size_t(n));
        }
        return reply == kReply;
    }

private:
    Sim::CPtyPair m_pty;
    std::unique_ptr<Sim::CSerialServer> m_server;
    std::thread m_thread;
    int m_client = -1;
};

void BM_RoundTrip(benchmark::State& state)
{
    int baud = int(state.range(0));
    CServedPty served(baud);
    auto& samples = g_roundTripsMs[baud];
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!served.RoundTrip()) {
            state.SkipWithError("no reply");
            break;
        }
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        samples.push_back(elapsed.count() * 1e3);
    }
}
BENCHMARK(BM_RoundTrip)
    ->Arg(57600)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double wireMs = double(kCommand.size() + kReply.size()) * 10.0 / 57600 * 1e3;
    double paced = Median(g_roundTripsMs[57600]);
    double fastest =
        g_roundTripsMs[57600].empty()
            ? 0
            : *std::min_element(g_roundTripsMs[57600].begin(), g_roundTripsMs[57600].end());
    std::printf("wire time of %zu bytes at 57600 baud: %.3f ms; paced round trip median %.3f ms, "
                "fastest %.3f ms; "
                "unpaced median %.3f ms\n",
                kCommand.size() + kReply.size(), wireMs, paced, fastest, Median(g_roundTripsMs[0]));
    std::printf("RESULT simserver_roundtrip_57600 %.3f ms\n", paced);
    std::printf("RESULT simserver_roundtrip_57600_ratio %.3f x\n", paced / wireMs);
    return 0;
}
