#pragma once

#include "server/DeviceProfiles.h"
#include "server/FaultInjector.h"

#include <cstdint>
#include <string>
#include <vector>

// The serving mode of rariro-sim:
//   rariro-sim --link PATH | --tty DEVICE  [--baud N] [--log FILE] [--uart PATH]
//              [--device NAME] [--isp-status N] [--erase-ms MS] [--fault SPEC]... [--seed N]
//              [--stop-on-eof]
// Options take their value as the next argument or after "=".
namespace Sim {

struct CServerOptions {
    std::string linkPath;
    std::string ttyPath;
    std::string logPath;
    std::string uartPath;
    int baud = 0;  // 0: not given
    CDeviceChoice device = DefaultDevice();
    uint8_t writerStatus = 0x03;
    int eraseMs = 20;
    CFaultSettings faults;
    uint64_t seed = 1;
    // Serve until standard input ends too: the program that started it holds the other end, so
    // the simulator goes when that program goes, however it ends.
    bool stopOnEof = false;
};

// args: the arguments after the program name. False with a one-line reason on a bad command
// line.
bool ParseServerOptions(const std::vector<std::string>& args, CServerOptions& options,
                        std::string& error);

}  // namespace Sim
