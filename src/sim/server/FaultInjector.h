#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Faults for reliability tests, applied to what the hardware sends back. All random choices
// come from one generator seeded with --seed, so a run can be repeated exactly.
//
//   --fault drop=P       each reply is lost with probability P
//   --fault corrupt=P    each reply byte is replaced by another value with probability P
//   --fault garbage=P    each reply is preceded, with probability P, by 1-16 random bytes
//   --fault delay=MS     every reply leaves MS milliseconds late
//   --fault silence=N    the first N commands are answered, later ones never
//   --fault disconnect=N the line is dropped after the N-th command has been answered
// Several may be given in one option, separated by commas, or in several options.
namespace Sim {

struct CFaultSettings {
    double drop = 0;
    double corrupt = 0;
    double garbage = 0;
    int delayMs = 0;
    int64_t silenceAfter = -1;
    int64_t disconnectAfter = -1;

    bool Any() const;
};

// Adds the faults of one option's text; false with a reason for a bad item.
bool ParseFaultSpec(std::string_view spec, CFaultSettings& settings, std::string& error);

class CFaultInjector {
public:
    CFaultInjector(const CFaultSettings& settings, uint64_t seed);

    void NoteCommand() { ++m_commands; }
    int64_t Commands() const { return m_commands; }
    // The bytes to send for a reply; empty when it is lost. note names what was done to it.
    std::string Apply(std::string reply, std::string& note);
    int DelayMs() const { return m_settings.delayMs; }
    bool ShouldDisconnect() const;

private:
    uint64_t Next();
    double Uniform();  // [0, 1)

    CFaultSettings m_settings;
    uint64_t m_state;
    int64_t m_commands = 0;
};

}  // namespace Sim
