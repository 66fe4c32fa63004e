#pragma once

#include "mcs51/Mcs51Core.h"
#include "server/DeviceProfiles.h"
#include "server/FrameParser.h"
#include "server/TargetRunner.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The in-circuit emulator role: debugger frames "+$payload#cs" from the PC, replies in the same
// framing ("+$OK#9A", "+$T00#B4", ...). Payloads (hex fields of 1-4 digits, either case):
//
//   c, I           "OK" at once; "T00" later, unprompted, when the target stops
//   s              one instruction, then "T00"
//   k              stops a running target: "T00"; when stopped, "T00" at once
//   r, RST         reset the target: "OK"
//   pc             the PC as four upper-case digits
//   g              the device's register list in order, two digits each (PC_HIGH, PC_LOW: the
//                  PC bytes; names without an address: 00)
//   mI|mX|mC,AAAA,NNNN          N bytes (1-992) as hex pairs; I wraps at 0x100, X and C at 0x10000
//   MI|MX|MC,AAAA,NNNN:HH..     writes N bytes in the order given: "OK"
//   PAA=VV         register write (AA 00/01: PC high/low byte): "OK"
//   pS,RRWWWWWWWW  PLL word; its clock paces the target: "OK"
//   hROM,00|03 hRAM,00|03 hCLK,00|01 hRST,00|01   source selections: "OK"
//   Z0|z0,AAAA     set/clear a code breakpoint: "OK"
//   Z1I|Z1X|z1I|z1X,AAAA   set/clear a data breakpoint on internal/external data: "OK"
//   TC / TD stream target code into the emulator ROM / monitor code: "OK"
//   qC "QC0000", qOffsets "Text=0000;Data=0000;Bss=0000", Hg-1 Hc-1 qp qg ~ "OK"
//
// Errors: "E01" unknown command, "E02" malformed or out-of-range fields, "E03" any command
// but `k` while the target runs, "E04" running or reading the target ROM while the chip's lock
// byte forbids emulation.
namespace Sim {

class CFlashChip;

namespace EmulatorReply {
inline constexpr std::string_view kUnknown = "E01";
inline constexpr std::string_view kMalformed = "E02";
inline constexpr std::string_view kRunning = "E03";
inline constexpr std::string_view kLocked = "E04";
}  // namespace EmulatorReply

class CEmulatorRole {
public:
    using TSink = std::function<void(std::string)>;    // thread-safe
    using TChipAccess = std::function<CFlashChip&()>;  // the chip the writer holds now

    CEmulatorRole(const std::vector<CSfrEntry>& sfrList, TChipAccess chip, TSink sink);
    ~CEmulatorRole();

    // A checksum-verified payload; returns the reply to send now (empty when the reply comes
    // later through the sink).
    std::string HandleFrame(std::string_view payload);
    std::string HandleDownload(const CWireMessage& download);

    bool Running() const { return m_runner.Running(); }
    void StopTarget() { m_runner.Stop(); }
    CMcs51Core& Core() { return m_core; }
    CTargetRunner& Runner() { return m_runner; }
    // The target program's serial port: transmitted bytes go to the sink (any thread).
    void SetUartSink(std::function<void(uint8_t)> sink);
    void FeedUart(std::span<const uint8_t> bytes) { m_core.FeedSerialInput(bytes); }

private:
    std::string Dispatch(std::string_view payload);
    std::string Run(bool reset);
    std::string Step();
    std::string ReadMemory(char space, std::string_view args);
    std::string WriteMemory(char space, std::string_view args);
    std::string WriteRegister(std::string_view args);
    std::string Registers();
    std::string SetPll(std::string_view args);
    std::string Select(std::string_view what, std::string_view value);
    std::string CodeBreakpoint(bool set, std::string_view args);
    std::string DataBreakpoint(bool set, char space, std::string_view args);
    bool EmulationLocked();
    void SyncTargetRom();
    uint8_t ReadSpace(char space, uint32_t address);
    void WriteSpace(char space, uint32_t address, uint8_t value);

    CMcs51Core m_core;
    CTargetRunner m_runner;
    const std::vector<CSfrEntry>& m_sfrList;
    TChipAccess m_chip;
    TSink m_sink;
    std::vector<uint8_t> m_monitor;  // TD image: kept, the core does not run it
    const CFlashChip* m_syncedChip = nullptr;
    uint64_t m_syncedGeneration = 0;
    std::array<uint8_t, 4> m_sources{};  // hROM, hRAM, hCLK, hRST values as last set
};

}  // namespace Sim
