#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace KorvanTest {

// One Intel HEX data record (or another type) with its checksum, and the end record.
inline std::string HexRecord(uint16_t address, const std::vector<uint8_t>& data, uint8_t type = 0)
{
    std::vector<uint8_t> bytes{uint8_t(data.size()), uint8_t(address >> 8), uint8_t(address), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes) {
        sum = uint8_t(sum + b);
    }
    bytes.push_back(uint8_t(-sum));
    std::string line = ":";
    char hex[3];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line + "\n";
}

inline const std::string kHexEnd = ":00000001FF\n";

}  // namespace KorvanTest
