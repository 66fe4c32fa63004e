/*
 * Parses fault options into settings and applies them to outgoing replies. The caller counts
 * commands with NoteCommand and passes each reply through Apply, and the count decides when
 * silence or a disconnect begins. Random faults draw from one seeded sequence, so a changed order
 * of draws changes every later decision.
 */
#include "server/FaultInjector.h"

#include <charconv>

namespace Sim {
namespace {

// The whole text has to be consumed, so "5x" and an empty value both fail.
template <typename T> bool ParseNumber(std::string_view text, T& value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool CFaultSettings::Any() const
{
    return drop > 0 || corrupt > 0 || garbage > 0 || delayMs > 0 || silenceAfter >= 0 ||
           disconnectAfter >= 0;
}

// Items are stored one by one: a repeated key keeps its last value, and items ahead of a bad one
// stay set.
bool ParseFaultSpec(std::string_view spec, CFaultSettings& s, std::string& error)
{
    while (!spec.empty()) {
        size_t comma = spec.find(',');
        std::string_view item = spec.substr(0, comma);
        spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
        size_t equals = item.find('=');
        std::string_view key = item.substr(0, equals);
        std::string_view value =
            equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
        bool ok = false;
        if (key == "drop" || key == "corrupt" || key == "garbage") {
            double p = -1;
            ok = ParseNumber(value, p) && p >= 0 && p <= 1;
            (key == "drop" ? s.drop : key == "corrupt" ? s.corrupt : s.garbage) = p;
        } else if (key == "delay") {
            ok = ParseNumber(value, s.delayMs) && s.delayMs >= 0 && s.delayMs <= 60000;
        } else if (key == "silence" || key == "disconnect") {
            int64_t n = -1;
            ok = ParseNumber(value, n) && n >= 0;
            (key == "silence" ? s.silenceAfter : s.disconnectAfter) = n;
        }
        if (!ok) {
            error = "bad fault \"" + std::string(item) +
                    "\" (drop=P, corrupt=P, garbage=P with P in 0..1; delay=MS; silence=N; "
                    "disconnect=N)";
            return false;
        }
    }
    return true;
}

CFaultInjector::CFaultInjector(const CFaultSettings& settings, uint64_t seed)
    : m_settings(settings),
      m_state(seed)
{}

uint64_t CFaultInjector::Next()
{
    // splitmix64: the same sequence on every host and library.
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double CFaultInjector::Uniform()
{
    // The top 53 bits fill a double's precision exactly. The largest result is 1 - 2^-53, so a
    // probability of 1 always hits.
    return double(Next() >> 11) * 0x1.0p-53;
}

bool CFaultInjector::ShouldDisconnect() const
{
    // With N = 3 this turns true once the third command is counted, whereas silence uses > and
    // still lets the third reply out.
    return m_settings.disconnectAfter >= 0 && m_commands >= m_settings.disconnectAfter;
}

std::string CFaultInjector::Apply(std::string reply, std::string& note)
{
    note.clear();
    if (m_settings.silenceAfter >= 0 && m_commands > m_settings.silenceAfter) {
        note = "silence";
        return {};
    }
    if (m_settings.drop > 0 && Uniform() < m_settings.drop) {
        note = "drop";
        return {};
    }
    // A disabled fault draws no numbers and so does not shift the sequence for the others.
    if (m_settings.corrupt > 0) {
        for (char& c : reply) {
            if (Uniform() < m_settings.corrupt) {
                // The XOR mask is 1 to 255, never 0, so the byte always changes: mask 1 turns 0x4F
                // into 0x4E.
                c = char(uint8_t(c) ^ uint8_t(1 + Next() % 255));
                note = "corrupt";
            }
        }
    }
    // Runs after corruption, so the inserted bytes are not altered again; a reply hit by both is
    // noted as "corrupt+garbage".
    if (m_settings.garbage > 0 && Uniform() < m_settings.garbage) {
        std::string burst(1 + Next() % 16, '\0');
        for (char& c : burst) {
            c = char(Next() & 0xFF);
        }
        reply.insert(0, burst);
        note += note.empty() ? "garbage" : "+garbage";
    }
    return reply;
}

}  // namespace Sim
