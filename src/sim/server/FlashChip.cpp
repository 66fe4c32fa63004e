/*
 * Keeps code flash and EEPROM in one vector and the information block in a separate array, whose
 * first byte decides which accesses are allowed. Program and read calls check range and lock bits
 * before they touch memory, then copy bytes out or AND them in. Changes advance one generation
 * counter, which callers can compare to notice them.
 */
#include "server/FlashChip.h"

#include <algorithm>

namespace Sim {

// The profile is held by pointer, so it must outlive the chip.
CFlashChip::CFlashChip(const CWriterProfile& profile)
    : m_profile(&profile),
      m_memory(profile.codeSize + profile.eepromSize, 0xFF)
{
    // This sets the lock byte too, so a new chip permits each kind of access.
    m_info.fill(0xFF);
}

void CFlashChip::Erase()
{
    std::fill(m_memory.begin(), m_memory.end(), 0xFF);
    // Programming only clears bits, so within one chip object this is what lifts a lock again.
    m_info.fill(0xFF);
    ++m_generation;
}

bool CFlashChip::InEeprom(uint32_t address, size_t count) const
{
    // Testing count first keeps the subtraction from wrapping; address + count could overflow 32
    // bits.
    return address >= m_profile->codeSize && count <= m_memory.size() &&
           address <= m_memory.size() - count;
}

void CFlashChip::ProgramBytes(uint32_t address, std::span<const uint8_t> data)
{
    for (size_t i = 0; i < data.size(); ++i) {
        // There is no range check here, so callers must have made one. Writing 0x3C over 0xF0
        // leaves 0x30.
        m_memory[address + i] &= data[i];
    }
    ++m_generation;
}

EFlashResult CFlashChip::Program(uint32_t address, std::span<const uint8_t> data)
{
    if (data.size() > m_memory.size() || address > m_memory.size() - data.size()) {
        return EFlashResult::BadAddress;
    }
    uint64_t end = uint64_t(address) + data.size();
    bool touchesCode = address < m_profile->codeSize && !data.empty();
    bool touchesEeprom = end > m_profile->codeSize;
    // Both permissions are settled before the first byte changes, so a refused write leaves no
    // half-written frame. With 0x1000 code bytes, 16 bytes at 0x0FF8 need both.
    if ((touchesCode && !Allows(kLockFlashWrite)) || (touchesEeprom && !Allows(kLockEepromWrite))) {
        return EFlashResult::Locked;
    }
    ProgramBytes(address, data);
    return EFlashResult::Ok;
}

EFlashResult CFlashChip::ProgramEeprom(uint32_t address, std::span<const uint8_t> data)
{
    if (!InEeprom(address, data.size())) {
        return EFlashResult::BadAddress;
    }
    if (!Allows(kLockEepromWrite)) {
        return EFlashResult::Locked;
    }
    ProgramBytes(address, data);
    return EFlashResult::Ok;
}

EFlashResult CFlashChip::ReadCode(uint32_t address, size_t count, std::vector<uint8_t>& out) const
{
    // The lock is tested before the range, so a locked chip answers Locked even for a bad address.
    if (!Allows(kLockFlashRead)) {
        return EFlashResult::Locked;
    }
    if (count > m_profile->codeSize || address > m_profile->codeSize - count) {
        return EFlashResult::BadAddress;
    }
    out.assign(m_memory.begin() + address, m_memory.begin() + address + count);
    return EFlashResult::Ok;
}

EFlashResult CFlashChip::ReadEeprom(uint32_t address, size_t count, std::vector<uint8_t>& out) const
{
    if (!Allows(kLockEepromRead)) {
        return EFlashResult::Locked;
    }
    if (!InEeprom(address, count)) {
        return EFlashResult::BadAddress;
    }
    out.assign(m_memory.begin() + address, m_memory.begin() + address + count);
    return EFlashResult::Ok;
}

EFlashResult CFlashChip::WriteInfo(uint16_t time, uint32_t address, uint32_t value)
{
    if (time != m_profile->programTime) {
        return EFlashResult::BadTime;
    }
    if (address < m_profile->infoBase || address >= m_profile->infoBase + m_info.size() ||
        value > 0xFF) {
        return EFlashResult::BadAddress;
    }
    // The new lock applies from the next call: 0xFE over 0xFF ends flash writes.
    m_info[address - m_profile->infoBase] &= uint8_t(value);
    ++m_generation;
    return EFlashResult::Ok;
}

EFlashResult CFlashChip::ReadInfo(uint32_t address, uint8_t& value) const
{
    if (address < m_profile->infoBase || address >= m_profile->infoBase + m_info.size()) {
        return EFlashResult::BadAddress;
    }
    value = m_info[address - m_profile->infoBase];
    return EFlashResult::Ok;
}

uint8_t CFlashChip::MaskByte(uint32_t address) const
{
    if (address < m_profile->maskStart ||
        address >= uint32_t(m_profile->maskStart) + m_profile->maskLength) {
        return 0xFF;
    }
    // A fixed pattern that differs from address to address, so a shifted read shows.
    uint32_t offset = address - m_profile->maskStart;
    // Offset 0 gives 0x3C and offset 1 gives 0x43. The offset >> 8 term makes offset 256 give
    // 0x3D, so the pattern does not repeat every 256 bytes.
    return uint8_t(offset * 7 + (offset >> 8) + 0x3C);
}

uint8_t CFlashChip::Peek(uint32_t address) const
{
    return address < m_memory.size() ? m_memory[address] : 0xFF;
}

void CFlashChip::Poke(uint32_t address, uint8_t value)
{
    if (address < m_memory.size()) {
        m_memory[address] = value;
        ++m_generation;
    }
}

}  // namespace Sim
