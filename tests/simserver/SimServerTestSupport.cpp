/*
 * Builds the frames a PC would send, reads the files they are made from, and drives a session in
 * memory. Bytes given to the harness pass through its parser, and each finished message goes to
 * the session, whose replies come back through a callback into a queue. A mutex and a condition
 * variable guard that queue, so a test can wait for a reply sent from another thread.
 */
#include "SimServerTestSupport.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace SimTest {

std::string Frame(const std::string& payload)
{
    // The sum covers the payload alone, modulo 256: "OK" is 0x4F + 0x4B = 0x9A, giving "+$OK#9A".
    unsigned sum = 0;
    for (unsigned char c : payload) {
        sum += c;
    }
    char tail[4];
    std::snprintf(tail, sizeof tail, "%2.2X", sum & 0xFF);
    return "+$" + payload + "#" + tail;
}

std::vector<CHexRecord> ReadIntelHex(const std::string& path)
{
    std::vector<CHexRecord> records;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // The shortest record has 11 characters: the colon and two digits each for count, address
        // high, address low, type and checksum.
        if (line.size() < 11 || line[0] != ':') {
            continue;
        }
        auto byteAt = [&](size_t i) {
            return uint8_t(std::stoi(line.substr(1 + 2 * i, 2), nullptr, 16));
        };
        uint8_t count = byteAt(0);
        if (byteAt(3) == 0x01) {
            break;
        }
        // Other record types are skipped, so an extended address does not shift the records after
        // it.
        if (byteAt(3) != 0x00) {
            continue;
        }
        CHexRecord record;
        record.address = uint16_t(byteAt(1) << 8 | byteAt(2));
        for (uint8_t i = 0; i < count; ++i) {
            record.data.push_back(byteAt(4 + i));
        }
        records.push_back(record);
    }
    return records;
}

std::string DownloadStream(char kind, const std::vector<CHexRecord>& records)
{
    std::string stream = std::string("+$T") + kind;
    // The start value equals the codes of "$TC" (0x24 + 0x54 + 0x43 = 0xBB) or "$TD"; unlike in
    // Frame, the header counts here.
    unsigned sum = kind == 'C' ? 0xBB : 0xBC;
    auto put = [&](uint8_t b) {
        stream += char(b);
        sum += b;
    };
    for (const CHexRecord& r : records) {
        // The count is one byte, so a record may hold at most 255 data bytes.
        put(uint8_t(r.data.size()));
        put(uint8_t(r.address >> 8));
        put(uint8_t(r.address));
        put(0x00);
        for (uint8_t b : r.data) {
            put(b);
        }
    }
    char tail[4];
    std::snprintf(tail, sizeof tail, "#%2.2X", sum & 0xFF);
    return stream + tail;
}

std::string FlashFrame(uint16_t address, const std::vector<uint8_t>& data)
{
    std::string frame = "+$pf";
    // Address and length go high byte first: 128 bytes at 0x1234 give 12 34 00 80.
    frame += char(address >> 8);
    frame += char(address & 0xFF);
    frame += char(data.size() >> 8);
    frame += char(data.size() & 0xFF);
    frame.append(data.begin(), data.end());
    return frame + "#OK";
}

int MapAddress(const std::string& mapPath, const std::string& symbol)
{
    std::ifstream in(mapPath);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        std::vector<std::string> all;
        while (words >> word) {
            all.push_back(word);
        }
        // Starts at the second word, because the address is taken from the word before the symbol.
        for (size_t i = 1; i < all.size(); ++i) {
            if (all[i] == symbol) {
                return std::stoi(all[i - 1], nullptr, 16);
            }
        }
    }
    return -1;
}

std::string FixturePath(const std::string& name)
{
    return std::string(KORVAN_FIXTURES) + "/simserver/" + name;
}

CWireHarness::CWireHarness(Sim::CSessionConfig config)
{
    m_session = std::make_unique<Sim::CWireSession>(config, [this](std::string reply) {
        std::lock_guard lock(m_mutex);
        m_replies.push_back(std::move(reply));
        m_arrived.notify_all();
    });
}

CWireHarness::~CWireHarness()
{
    // Ends the session while the mutex and queue its callback uses still exist.
    m_session.reset();
}

Sim::CSessionConfig CWireHarness::FastConfig()
{
    Sim::CSessionConfig config;
    config.eraseMs = 0;
    return config;
}

void CWireHarness::Send(const std::string& bytes)
{
    std::vector<Sim::CWireMessage> messages;
    for (char c : bytes) {
        // One byte may complete no message or several; the parser keeps its state, so a frame may
        // be split over calls.
        messages.clear();
        m_parser.Feed(uint8_t(c), messages);
        for (const Sim::CWireMessage& m : messages) {
            m_session->Handle(m);
        }
    }
}

std::optional<std::string> CWireHarness::NextReply(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // The condition also finds a reply that was queued before the wait began.
    if (!m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [this] { return !m_replies.empty(); })) {
        return std::nullopt;
    }
    std::string reply = std::move(m_replies.front());
    m_replies.pop_front();
    return reply;
}

std::optional<std::string> CWireHarness::Ask(const std::string& bytes, int timeoutMs)
{
    {
        // Released before Send, since the callback takes the same mutex and may run inside Handle.
        std::lock_guard lock(m_mutex);
        m_replies.clear();
    }
    Send(bytes);
    return NextReply(timeoutMs);
}

}  // namespace SimTest

std::string SimTest::RowName(const std::string& text)
{
    std::string name;
    for (char c : text) {
        // The cast matters because isalnum is undefined for negative char values.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name.empty() ? std::string("Empty") : name;
}
