#pragma once

#include "server/FlashChip.h"
#include "server/FrameParser.h"

#include <memory>
#include <string>

// The writer role: text commands "$name[,args]#O?" and the binary flash frame, answered with
// "$CC[,VV...]#OK" (CC the reply code, VV the data values, all upper-case hexadecimal).
//
//   get_status                        -> status (02 programming, 03/04 emulation mode)
//   set_status,SSSS                   -> the new status; FF unless SSSS is 2, 3 or 4
//   GD                                -> 80 + device index
//   SD,00DD                           -> DD (80-85) and the chip becomes that device's, erased;
//                                        FF for another value
//   isp_reset                         -> the status; nothing else changes
//   isp_erase_chip                    -> the profile's erase code, after the erase time
//   isp_read_flash,AAAA,NNNN          -> 84 and N values; FE read-locked; FF bad range
//   isp_read_eeprom,AAAA,NNNN         -> 87 and N values; FE; FF
//   isp_program_flash,AAAA,NNNN:HH..  -> 83; FE write-locked; FD bad range
//   pf,AAAA,NNNN:HH..                 -> the same (the flash frame in text form)
//   isp_program_eeprom,AAAA,NNNN:HH.. -> 86; FE; FD outside the EEPROM
//   isp_read_mask,AAAA                -> the mask byte as the code
//   isp_write_if,TTTT,AAAA,VVVV       -> 88; FC wrong programming time; FD bad address/value
//   isp_read_if,AAAA                  -> 89 and the byte; FD bad address
//   binary flash frame                -> 83; FE write-locked; FD bad range
// Reads give 1 to 256 values. Anything else, or bad fields, answers FF ("command failed").
namespace Sim {

class CProgrammerRole {
public:
    CProgrammerRole(int writerIndex, uint8_t status, int eraseMs);

    // A WriterText or FlashFrame message; the reply to send.
    std::string Handle(const CWireMessage& message);

    CFlashChip& Chip() { return *m_chip; }
    const CFlashChip& Chip() const { return *m_chip; }
    uint8_t Status() const { return m_status; }

private:
    std::string HandleText(std::string_view text);
    std::string ReadRange(std::string_view args, bool eeprom);
    std::string ProgramText(std::string_view args, bool eeprom);
    std::string WriteInfo(std::string_view args);
    std::string ReadInfo(std::string_view args);
    std::string SetDevice(std::string_view args);
    std::string SetStatus(std::string_view args);
    std::string EraseChip();

    std::unique_ptr<CFlashChip> m_chip;
    uint8_t m_status;
    int m_eraseMs;
};

// The reply codes the PC examines.
namespace WriterCode {
inline constexpr uint8_t kProgrammingMode = 0x02;
inline constexpr uint8_t kEmulationMode = 0x03;
inline constexpr uint8_t kFrameProgrammed = 0x83;
inline constexpr uint8_t kFlashData = 0x84;
inline constexpr uint8_t kEepromProgrammed = 0x86;
inline constexpr uint8_t kEepromData = 0x87;
inline constexpr uint8_t kInfoWritten = 0x88;
inline constexpr uint8_t kInfoData = 0x89;
inline constexpr uint8_t kTimeFailure = 0xFC;
inline constexpr uint8_t kAddressFailure = 0xFD;
inline constexpr uint8_t kLocked = 0xFE;
inline constexpr uint8_t kFailed = 0xFF;
}  // namespace WriterCode

}  // namespace Sim
