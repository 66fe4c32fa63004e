#pragma once

#include <QString>

#include <cstdint>
#include <span>

// What the flash writer knows of each chip it programs. The index is the position in the
// writer's device list and goes on the wire as 0x80 + index (set device, get device).
struct CIspTimingByte {
    std::uint16_t address;
    std::uint8_t value;
};

struct CIspDeviceProfile {
    const char* name;  // "ZENVA2.0"
    int index;
    int codeSize;    // also the first EEPROM address
    int eepromSize;  // 0: no EEPROM
    int flashFrame;  // data bytes of one binary flash frame
    std::uint8_t eraseCode;
    int eraseTimeoutMs;
    // First field of every information-block write; also what the timing block stores.
    std::uint16_t programTime;
    // Written before every code write.
    std::span<const CIspTimingByte> timingBlock;
    // Sixteen information-block bytes from here; the lock byte is the first.
    std::uint16_t infoBase;
    std::uint16_t maskStart;
    int maskLength;
    // EEPROM bytes met by a code write are programmed one by one instead of in flash frames,
    // and no frame crosses into the EEPROM.
    bool eepromBytesInCodeWrite;
};

inline constexpr int kIspDeviceCount = 6;

// Index 0-5 (ZENVA1.1, ZENVA2.0, ZENVA2.1, FELDAR1.0, MANTIVEX1.0, ORDA1.0); others are clamped.
const CIspDeviceProfile& IspDeviceProfile(int index);
// The index of a device name as the list shows it, compared without regard to case; -1 if none.
int IspDeviceIndexOfName(const QString& name);
