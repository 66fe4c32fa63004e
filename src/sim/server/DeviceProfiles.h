#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the simulated hardware knows about the chips it serves: the SFR lists that the register
// read `g` answers with, and the six chip profiles of the programmer role.
namespace Sim {

struct CSfrEntry {
    std::string name;
    int address = -1;  // -1: no address known; the value reads 00
};

// PC_HIGH and PC_LOW carry the addresses 00 and 01 and stand for the program counter bytes.
inline constexpr int kPcHighAddress = 0x00;
inline constexpr int kPcLowAddress = 0x01;

struct CWriterProfile {
    const char* name;   // "ZENVA2.0"
    int index;          // position on the wire: set device sends 0x80 + index
    uint32_t codeSize;  // also the first EEPROM address
    uint32_t eepromSize;
    uint8_t eraseCode;     // the reply code of a successful chip erase
    uint16_t programTime;  // the first field an information-block write must carry
    uint16_t infoBase;     // sixteen information-block bytes from here; byte 0 is the lock byte
    uint16_t maskStart;
    uint16_t maskLength;
};

inline constexpr int kWriterProfileCount = 6;
const CWriterProfile& WriterProfile(int index);  // index 0-5, clamped

// A device as chosen on the command line: the register list of the emulator and the profile
// of the programmer.
struct CDeviceChoice {
    std::string ideOption;  // "-G DO80Z520"
    const std::vector<CSfrEntry>* sfrList = nullptr;
    int writerIndex = 1;
};

// Accepts the IDE's device options ("-G ZENVA21" or "ZENVA21") and the writer's device names
// ("ZENVA2.1"), without regard to case. Nothing for an unknown name.
std::optional<CDeviceChoice> FindDevice(std::string_view name);
// The IDE's default device, "-G DO80Z520".
CDeviceChoice DefaultDevice();
// Names FindDevice accepts, for the usage text.
std::string KnownDeviceNames();

}  // namespace Sim
