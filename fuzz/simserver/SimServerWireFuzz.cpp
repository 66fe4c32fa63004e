// Feeds arbitrary byte streams from "the PC" to the simulator's frame parser and both roles
// behind it, and checks that whatever comes back is a well-formed reply of its role.
#include "server/FrameParser.h"
#include "server/WireSession.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

bool IsUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// "+$payload#cs" with the right checksum, or "$CC[,VV...]#OK".
void CheckReply(const std::string& reply)
{
    Require(reply.size() >= 5);
    if (reply[0] == '+') {
        Require(reply[1] == '$' && reply[reply.size() - 3] == '#');
        std::string payload = reply.substr(2, reply.size() - 5);
        Require(payload.find_first_of("$#") == std::string::npos);
        unsigned sum = 0;
        for (unsigned char c : payload) {
            sum += c;
        }
        Require(std::stoul(reply.substr(reply.size() - 2), nullptr, 16) == (sum & 0xFF));
        return;
    }
    Require(reply[0] == '$' && reply.ends_with("#OK") && IsUpperHex(reply[1]) &&
            IsUpperHex(reply[2]));
    if (reply.size() > 6) {
        Require(reply[3] == ',' && reply.size() % 2 == 1);
        for (size_t i = 4; i < reply.size() - 3; ++i) {
            Require(IsUpperHex(reply[i]));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kDevices[] = {"-G DO80Z520", "-G VO80Z510", "-G DI80V590I",
                                           "ZENVA1.1",    "ZENVA2.1",    "ORDA1.0"};
    if (size == 0) {
        return 0;
    }
    Sim::CSessionConfig config;
    config.device = *Sim::FindDevice(kDevices[data[0] % 6]);
    config.eraseMs = 0;
    std::mutex mutex;
    std::vector<std::string> replies;
    {
        Sim::CWireSession session(config, [&](std::string reply) {
            std::lock_guard lock(mutex);
            replies.push_back(std::move(reply));
        });
        Sim::CFrameParser parser;
        std::vector<Sim::CWireMessage> messages;
        // The line goes quiet after every n-th byte (never when n is 0), so that messages
        // also end by stalling.
        const size_t quietEvery = data[0] / 6;
        for (size_t i = 1; i < size; ++i) {
            messages.clear();
            parser.Feed(data[i], messages);
            if (quietEvery != 0 && i % quietEvery == 0) {
                parser.NoteSilence(std::chrono::seconds(1), messages);
            }
            for (const Sim::CWireMessage& m : messages) {
                Require(m.text.size() <= Sim::CFrameParser::kMaxPayload);
                if (m.kind == Sim::EWireKind::DebugFrame) {
                    Require(m.text.find_first_of("$#") == std::string::npos);
                }
                session.Handle(m);
            }
        }
    }
    for (const std::string& reply : replies) {
        CheckReply(reply);
    }
    return 0;
}
