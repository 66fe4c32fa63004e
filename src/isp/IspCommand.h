#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <span>

struct CIspDeviceProfile;

// The writer-role commands, each returned finished as it goes on the wire. Text commands carry
// no checksum and end in a fixed trailer; numbers are four lower-case hexadecimal digits, data
// bytes two. Wire grammar:
//   text   := '$' name [',' field {',' field}] [':' {byte}] '#' 'O' trailer
//   frame  := "+$pf" addrHigh addrLow countHigh countLow data[count] "#OK"   (raw bytes)
// The trailer is 'K' except "$SD,...#O%" and "$GD#O@".
class IspCommand {
public:
    static QByteArray Reset();
    static QByteArray ProgramFlashText(std::uint16_t address, std::span<const std::uint8_t> bytes);
    static QByteArray ReadFlash(std::uint16_t address, std::uint16_t count);
    static QByteArray EraseChip();
    // Sends 0x80 + index.
    static QByteArray SetDevice(int deviceIndex);
    static QByteArray GetDevice();
    static QByteArray GetStatus();
    static QByteArray SetStatus(std::uint16_t status);
    static QByteArray ProgramEeprom(std::uint16_t address, std::span<const std::uint8_t> bytes);
    static QByteArray ReadEeprom(std::uint16_t address, std::uint16_t count);
    static QByteArray ReadMask(std::uint16_t address);
    static QByteArray WriteInfoBlock(std::uint16_t time, std::uint16_t address,
                                     std::uint16_t value);
    // The lock byte: the first information-block byte with the profile's programming time.
    static QByteArray WriteLock(const CIspDeviceProfile& profile, std::uint16_t value);
    static QByteArray ReadInfoBlock(std::uint16_t address);
    // The binary flash frame; at most 0xFFFF data bytes.
    static QByteArray FlashFrame(std::uint16_t address, std::span<const std::uint8_t> bytes);

    // Security level 0-6 clears that many low bits of 0x3F; none outside 0-6.
    static std::optional<std::uint8_t> LockValue(int level);
    // Progress in thousandths of done/total, 0-1000; a total of 0 or less counts as done.
    static int Thousandths(long long done, long long total);
};
