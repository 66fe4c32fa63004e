/*
 * Builds command bytes and a few derived values; nothing is sent or kept here. Text puts '$' and
 * "#OK" round a body, and WithData and Range assemble their fields before calling it. SetDevice,
 * GetDevice and FlashFrame build their bytes without it, because their trailer or their raw binary
 * form differs.
 */
#include "isp/IspCommand.h"

#include "isp/IspDeviceProfile.h"

#include <algorithm>

namespace {

QByteArray Hex4(std::uint16_t value)
{
    // Padding never cuts, and 16 bits need at most four digits, so the width is exact: 0x2A gives
    // "002a".
    return QByteArray::number(value, 16).rightJustified(4, '0');
}

QByteArray Hex2(std::uint8_t value)
{
    return QByteArray::number(value, 16).rightJustified(2, '0');
}

QByteArray Text(const QByteArray& body)
{
    return '$' + body + "#OK";
}

// One byte 0x5A for EEPROM address 0x1C00 gives "$isp_program_eeprom,1c00,0001:5a#OK". The count
// field holds 16 bits, so callers must keep to 0xFFFF bytes.
QByteArray WithData(const char* name, std::uint16_t address, std::span<const std::uint8_t> bytes)
{
    QByteArray body = QByteArray(name) + ',' + Hex4(address) + ',' +
                      Hex4(static_cast<std::uint16_t>(bytes.size())) + ':';
    body.reserve(body.size() + static_cast<qsizetype>(bytes.size()) * 2 + 3);
    for (const std::uint8_t b : bytes) {
        body += Hex2(b);
    }
    return Text(body);
}

QByteArray Range(const char* name, std::uint16_t address, std::uint16_t count)
{
    return Text(QByteArray(name) + ',' + Hex4(address) + ',' + Hex4(count));
}

}  // namespace

QByteArray IspCommand::Reset()
{
    return "$isp_reset#OK";
}

QByteArray IspCommand::ProgramFlashText(std::uint16_t address, std::span<const std::uint8_t> bytes)
{
    return WithData("isp_program_flash", address, bytes);
}

QByteArray IspCommand::ReadFlash(std::uint16_t address, std::uint16_t count)
{
    return Range("isp_read_flash", address, count);
}

QByteArray IspCommand::EraseChip()
{
    return "$isp_erase_chip#OK";
}

QByteArray IspCommand::SetDevice(int deviceIndex)
{
    return "$SD," + Hex4(static_cast<std::uint16_t>(0x80 + deviceIndex)) + "#O%";
}

QByteArray IspCommand::GetDevice()
{
    return "$GD#O@";
}

QByteArray IspCommand::GetStatus()
{
    return "$get_status#OK";
}

QByteArray IspCommand::SetStatus(std::uint16_t status)
{
    return Text("set_status," + Hex4(status));
}

QByteArray IspCommand::ProgramEeprom(std::uint16_t address, std::span<const std::uint8_t> bytes)
{
    return WithData("isp_program_eeprom", address, bytes);
}

QByteArray IspCommand::ReadEeprom(std::uint16_t address, std::uint16_t count)
{
    return Range("isp_read_eeprom", address, count);
}

QByteArray IspCommand::ReadMask(std::uint16_t address)
{
    return Text("isp_read_mask," + Hex4(address));
}

QByteArray IspCommand::WriteInfoBlock(std::uint16_t time, std::uint16_t address,
                                      std::uint16_t value)
{
    return Text("isp_write_if," + Hex4(time) + ',' + Hex4(address) + ',' + Hex4(value));
}

QByteArray IspCommand::WriteLock(const CIspDeviceProfile& profile, std::uint16_t value)
{
    // For a small chip and the value 0x3F this gives "$isp_write_if,2710,2000,003f#OK".
    return WriteInfoBlock(profile.programTime, profile.infoBase, value);
}

QByteArray IspCommand::ReadInfoBlock(std::uint16_t address)
{
    return Text("isp_read_if," + Hex4(address));
}

QByteArray IspCommand::FlashFrame(std::uint16_t address, std::span<const std::uint8_t> bytes)
{
    // Limited before the count is encoded, so the two count bytes match the data that follows.
    const std::size_t count = std::min<std::size_t>(bytes.size(), 0xFFFF);
    QByteArray frame("+$pf");
    // Eleven is four header bytes, four for address and count, and three for the trailer.
    frame.reserve(static_cast<qsizetype>(count) + 11);
    frame += static_cast<char>(address >> 8);
    frame += static_cast<char>(address & 0xFF);
    frame += static_cast<char>(count >> 8);
    frame += static_cast<char>(count & 0xFF);
    // The explicit length keeps zero bytes in the data from ending the copy.
    frame.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(count));
    frame += "#OK";
    return frame;
}

std::optional<std::uint8_t> IspCommand::LockValue(int level)
{
    if (level < 0 || level > 6) {
        return std::nullopt;
    }
    // Level 2 gives 0x3F & ~3 = 0x3C. Level 6 gives 0, which is a real value, so a bad level needs
    // the empty optional.
    return static_cast<std::uint8_t>(0x3F & ~((1u << level) - 1));
}

int IspCommand::Thousandths(long long done, long long total)
{
    if (total <= 0) {
        return 1000;
    }
    // Multiplying first keeps the fraction: 1 of 3 gives 333, where dividing first would give 0.
    return static_cast<int>(std::clamp(done * 1000 / total, 0LL, 1000LL));
}
