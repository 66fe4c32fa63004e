#pragma once

#include "server/WireSession.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Helpers for the simulator tests: the PC's side of the wire written out independently of the
// server's own code, and a session driven without a line.
namespace SimTest {

// "+$payload#cs" as the IDE frames it.
std::string Frame(const std::string& payload);

struct CHexRecord {
    uint16_t address = 0;
    std::vector<uint8_t> data;
};

// The data records of an Intel HEX file, in file order.
std::vector<CHexRecord> ReadIntelHex(const std::string& path);
// The download stream "+$TC" records "#cs" (kind 'C' or 'D').
std::string DownloadStream(char kind, const std::vector<CHexRecord>& records);
// The binary flash frame "+$pf" address count data "#OK".
std::string FlashFrame(uint16_t address, const std::vector<uint8_t>& data);
// The address of a symbol in an SDCC map file; -1 when absent.
int MapAddress(const std::string& mapPath, const std::string& symbol);
std::string FixturePath(const std::string& name);
// A table row's name for the test list: letters and digits of the text, others as '_'.
std::string RowName(const std::string& text);

// A session with a parser in front of it, collecting everything it sends back.
class CWireHarness {
public:
    explicit CWireHarness(Sim::CSessionConfig config = FastConfig());
    ~CWireHarness();

    static Sim::CSessionConfig FastConfig();

    // Feeds the bytes and returns the first reply that follows within the time-out (nothing
    // when none comes). Replies already waiting are discarded first.
    std::optional<std::string> Ask(const std::string& bytes, int timeoutMs = 2000);
    void Send(const std::string& bytes);
    std::optional<std::string> NextReply(int timeoutMs = 2000);
    Sim::CWireSession& Session() { return *m_session; }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::string> m_replies;
    Sim::CFrameParser m_parser;
    std::unique_ptr<Sim::CWireSession> m_session;
};

}  // namespace SimTest
