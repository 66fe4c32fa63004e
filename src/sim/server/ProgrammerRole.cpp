/*
 * Answers the writer commands by parsing their fields, calling the flash chip and turning its
 * result into a reply code. A binary flash frame goes straight to the chip, while text is split at
 * its first comma and matched by name. The chip object carries the memory and its locks, and the
 * status byte lives beside it, so changing the device replaces the first and keeps the second.
 * Malformed fields are refused before the chip is called.
 */
#include "server/ProgrammerRole.h"

#include "server/WireText.h"

#include <chrono>
#include <thread>

namespace Sim {
namespace {

constexpr size_t kMaxReadCount = 256;

// The success code differs by command, so the caller supplies it; the failure codes are shared by
// the programming and information writes.
std::string CodeFor(EFlashResult result, uint8_t success)
{
    switch (result) {
    case EFlashResult::Ok:
        return WriterReply(success);
    case EFlashResult::Locked:
        return WriterReply(WriterCode::kLocked);
    case EFlashResult::BadAddress:
        return WriterReply(WriterCode::kAddressFailure);
    case EFlashResult::BadTime:
        return WriterReply(WriterCode::kTimeFailure);
    }
    return WriterReply(WriterCode::kFailed);
}

std::string Failed()
{
    return WriterReply(WriterCode::kFailed);
}

// "AAAA,NNNN" into address and count.
bool ParseRange(std::string_view args, uint32_t& address, uint32_t& count)
{
    std::string_view fields[2];
    if (!SplitFields(args, fields)) {
        return false;
    }
    auto a = ParseHexField(fields[0], 4);
    auto n = ParseHexField(fields[1], 4);
    if (!a || !n) {
        return false;
    }
    // The outputs are written only once both fields have parsed, so a failure leaves the caller's
    // values alone.
    address = *a;
    count = *n;
    return true;
}

// "HH..." into exactly count bytes.
bool ParseData(std::string_view hex, uint32_t count, std::vector<uint8_t>& data)
{
    // The exact length check keeps each two-digit slice below inside the text. A count of 0 with
    // no digits passes and gives empty data.
    if (hex.size() != size_t(count) * 2) {
        return false;
    }
    data.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto b = ParseHexField(hex.substr(i * 2, 2), 2);
        if (!b) {
            // Earlier bytes are already stored at this point, so the caller must discard data on
            // failure.
            return false;
        }
        data[i] = uint8_t(*b);
    }
    return true;
}

}  // namespace

CProgrammerRole::CProgrammerRole(int writerIndex, uint8_t status, int eraseMs)
    : m_chip(std::make_unique<CFlashChip>(WriterProfile(writerIndex))),
      m_status(status),
      m_eraseMs(eraseMs)
{}

std::string CProgrammerRole::Handle(const CWireMessage& message)
{
    // Other kinds are not told apart here: their text would run as a command. The caller must
    // therefore keep rejected messages, such as BadChecksum, away from this method.
    if (message.kind == EWireKind::FlashFrame) {
        return CodeFor(m_chip->Program(message.address, message.data),
                       WriterCode::kFrameProgrammed);
    }
    return HandleText(message.text);
}

std::string CProgrammerRole::HandleText(std::string_view text)
{
    size_t comma = text.find(',');
    std::string_view name = text.substr(0, comma);
    std::string_view args =
        comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    // Tells "GD" from "GD,": both leave args empty, but the second is refused.
    bool noArgs = comma == std::string_view::npos;

    if (name == "get_status" && noArgs) {
        return WriterReply(m_status);
    }
    if (name == "isp_reset" && noArgs) {
        return WriterReply(m_status);
    }
    if (name == "GD" && noArgs) {
        return WriterReply(uint8_t(0x80 + m_chip->Profile().index));
    }
    if (name == "isp_erase_chip" && noArgs) {
        return EraseChip();
    }
    if (name == "set_status") {
        return SetStatus(args);
    }
    if (name == "SD") {
        return SetDevice(args);
    }
    if (name == "isp_read_flash") {
        return ReadRange(args, false);
    }
    if (name == "isp_read_eeprom") {
        return ReadRange(args, true);
    }
    // "pf" arrives as text when the frame parser has found that its header was not binary.
    if (name == "isp_program_flash" || name == "pf") {
        return ProgramText(args, false);
    }
    if (name == "isp_program_eeprom") {
        return ProgramText(args, true);
    }
    if (name == "isp_write_if") {
        return WriteInfo(args);
    }
    if (name == "isp_read_if") {
        return ReadInfo(args);
    }
    if (name == "isp_read_mask") {
        auto address = ParseHexField(args, 4);
        return address ? WriterReply(m_chip->MaskByte(*address)) : Failed();
    }
    return Failed();
}

std::string CProgrammerRole::EraseChip()
{
    if (m_eraseMs > 0) {
        // The wait blocks the calling thread, and the old contents stay in place until it is over.
        std::this_thread::sleep_for(std::chrono::milliseconds(m_eraseMs));
    }
    m_chip->Erase();
    return WriterReply(m_chip->Profile().eraseCode);
}

std::string CProgrammerRole::SetStatus(std::string_view args)
{
    auto status = ParseHexField(args, 4);
    if (!status || *status < 2 || *status > 4) {
        return Failed();
    }
    m_status = uint8_t(*status);
    return WriterReply(m_status);
}

std::string CProgrammerRole::SetDevice(std::string_view args)
{
    auto code = ParseHexField(args, 4);
    if (!code || *code < 0x80 || *code >= 0x80u + kWriterProfileCount) {
        return Failed();
    }
    // Even choosing the same device again gives a blank, unlocked chip. The old object is
    // destroyed here, so references obtained from Chip() must be fetched anew.
    m_chip = std::make_unique<CFlashChip>(WriterProfile(int(*code - 0x80)));
    return WriterReply(uint8_t(*code));
}

std::string CProgrammerRole::ReadRange(std::string_view args, bool eeprom)
{
    uint32_t address = 0;
    uint32_t count = 0;
    if (!ParseRange(args, address, count) || count == 0 || count > kMaxReadCount) {
        return Failed();
    }
    std::vector<uint8_t> values;
    EFlashResult result = eeprom ? m_chip->ReadEeprom(address, count, values)
                                 : m_chip->ReadCode(address, count, values);
    // CodeFor is not used because a bad range in a read answers kFailed, where programming answers
    // kAddressFailure.
    if (result == EFlashResult::Locked) {
        return WriterReply(WriterCode::kLocked);
    }
    if (result != EFlashResult::Ok) {
        return Failed();
    }
    return WriterReply(eeprom ? WriterCode::kEepromData : WriterCode::kFlashData, values);
}

std::string CProgrammerRole::ProgramText(std::string_view args, bool eeprom)
{
    size_t colon = args.find(':');
    uint32_t address = 0;
    uint32_t count = 0;
    std::vector<uint8_t> data;
    // The order matters: the colon must exist before the text is cut at it, and ParseData needs
    // the count that ParseRange has just set. "0010,0002:A55A" becomes address 0x10 with bytes A5
    // and 5A.
    if (colon == std::string_view::npos || !ParseRange(args.substr(0, colon), address, count) ||
        !ParseData(args.substr(colon + 1), count, data)) {
        return Failed();
    }
    // Both calls take addresses in the chip's single range, so EEPROM addresses begin at the code
    // size. ProgramEeprom refuses lower ones, while Program accepts either area.
    if (eeprom) {
        return CodeFor(m_chip->ProgramEeprom(address, data), WriterCode::kEepromProgrammed);
    }
    return CodeFor(m_chip->Program(address, data), WriterCode::kFrameProgrammed);
}

std::string CProgrammerRole::WriteInfo(std::string_view args)
{
    std::string_view fields[3];
    if (!SplitFields(args, fields)) {
        return Failed();
    }
    auto time = ParseHexField(fields[0], 4);
    auto address = ParseHexField(fields[1], 4);
    auto value = ParseHexField(fields[2], 4);
    if (!time || !address || !value) {
        return Failed();
    }
    // The value keeps its full width so that the chip can refuse 0x0100 rather than store its low
    // byte. The time has four digits at most and fits 16 bits.
    return CodeFor(m_chip->WriteInfo(uint16_t(*time), *address, *value), WriterCode::kInfoWritten);
}

std::string CProgrammerRole::ReadInfo(std::string_view args)
{
    auto address = ParseHexField(args, 4);
    if (!address) {
        return Failed();
    }
    uint8_t value = 0;
    // The chip's ReadInfo checks no lock and can fail only on the address, so one code covers it.
    if (m_chip->ReadInfo(*address, value) != EFlashResult::Ok) {
        return WriterReply(WriterCode::kAddressFailure);
    }
    return WriterReply(WriterCode::kInfoData, std::span<const uint8_t>(&value, 1));
}

}  // namespace Sim
