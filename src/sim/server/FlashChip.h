#pragma once

#include "server/DeviceProfiles.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The target chip's non-volatile memories as real flash behaves: erase sets every byte to
// 0xFF, programming can only clear bits (new = old AND data), so a write without an erase
// shows at verify. Code flash and EEPROM are one address range: code from 0, EEPROM from the
// code size. The sixteen information-block bytes are flash too; byte 0 is the lock byte.
namespace Sim {

// Bits of the lock byte; a cleared bit disables its access. Security level L clears the L
// lowest bits of 0x3F.
enum ELockBit : uint8_t {
    kLockFlashWrite = 0x01,
    kLockFlashRead = 0x02,
    kLockEepromWrite = 0x04,
    kLockEepromRead = 0x08,
    kLockEmulation = 0x10,
    kLockIap = 0x20,
};

enum class EFlashResult : uint8_t { Ok, Locked, BadAddress, BadTime };

class CFlashChip {
public:
    explicit CFlashChip(const CWriterProfile& profile);

    const CWriterProfile& Profile() const { return *m_profile; }
    uint32_t Size() const { return uint32_t(m_memory.size()); }  // code + EEPROM
    bool Allows(ELockBit bit) const { return (m_info[0] & bit) != 0; }
    uint8_t LockByte() const { return m_info[0]; }

    void Erase();
    // Programs code and EEPROM bytes alike (a flash frame may run into the EEPROM area on the
    // small chips); each part needs its own write permission.
    EFlashResult Program(uint32_t address, std::span<const uint8_t> data);
    EFlashResult ProgramEeprom(uint32_t address, std::span<const uint8_t> data);
    EFlashResult ReadCode(uint32_t address, size_t count, std::vector<uint8_t>& out) const;
    EFlashResult ReadEeprom(uint32_t address, size_t count, std::vector<uint8_t>& out) const;
    EFlashResult WriteInfo(uint16_t time, uint32_t address, uint32_t value);
    EFlashResult ReadInfo(uint32_t address, uint8_t& value) const;
    // The factory mask byte at an address of the mask area (0xFF outside it).
    uint8_t MaskByte(uint32_t address) const;

    // Emulator access, not subject to flash rules: the whole code space as the core sees it.
    uint8_t Peek(uint32_t address) const;
    std::span<const uint8_t> Contents() const { return m_memory; }
    void Poke(uint32_t address, uint8_t value);
    // Counts every change, so that a copy of the contents can tell when it is stale.
    uint64_t Generation() const { return m_generation; }

private:
    bool InEeprom(uint32_t address, size_t count) const;
    void ProgramBytes(uint32_t address, std::span<const uint8_t> data);

    const CWriterProfile* m_profile;
    std::vector<uint8_t> m_memory;
    std::array<uint8_t, 16> m_info{};
    uint64_t m_generation = 0;
};

}  // namespace Sim
