#pragma once

#include "server/DeviceProfiles.h"
#include "server/EmulatorRole.h"
#include "server/FrameParser.h"
#include "server/ProgrammerRole.h"

#include <functional>
#include <string>

// Both roles of the hardware behind one line: each message from the PC goes to the emulator
// (debugger frames, downloads) or the programmer (writer texts, flash frames); checksum
// failures and broken messages get no answer, so the PC sees a time-out as on a noisy line.
// Both roles are always ready: the writer status is what get_status reports, it does not
// lock either role out.
namespace Sim {

struct CSessionConfig {
    CDeviceChoice device = DefaultDevice();
    uint8_t writerStatus = 0x03;  // emulation mode
    int eraseMs = 20;
    double clockHz = 11059200.0;  // until the PC sets one with pS; 0: unpaced
};

class CWireSession {
public:
    using TSink = std::function<void(std::string)>;  // called from the server and runner threads

    CWireSession(const CSessionConfig& config, TSink sink);

    // Acts on one message from the parser (on the server thread). True when it was a command
    // the hardware acted on (not ignored).
    bool Handle(const CWireMessage& message);

    CEmulatorRole& Emulator() { return m_emulator; }
    CProgrammerRole& Programmer() { return m_programmer; }

private:
    void Send(std::string reply);

    TSink m_sink;
    CProgrammerRole m_programmer;
    CEmulatorRole m_emulator;
};

}  // namespace Sim
