/*
 * Answers debugger payloads by driving an MCS-51 core and the runner that executes it. A frame is
 * refused while the target runs, except for the stop request; otherwise the core's copy of the
 * chip's flash is refreshed and the payload is dispatched by its leading letters. Handlers
 * normally return their reply, but a started run sends both its "OK" and the later stop reply
 * through the sink. Command handlers and runner share one core, which is why the running check
 * comes before any command touches it.
 */
#include "server/EmulatorRole.h"

#include "server/FlashChip.h"
#include "server/PllWord.h"
#include "server/WireText.h"

#include <algorithm>

namespace Sim {
namespace {

constexpr std::string_view kOk = "OK";
constexpr std::string_view kStopped = "T00";
// The PC's reply buffer holds 2000 bytes: 992 bytes as hex pairs and the framing fit.
constexpr uint32_t kMaxTransfer = 992;

std::string Reply(std::string_view payload)
{
    return DebugReply(payload);
}

// "AAAA" after the command letters and a comma.
std::optional<uint32_t> AddressArgument(std::string_view args)
{
    // The comma belongs to the argument: ",0100" gives 0x100, while "0100" without it is refused.
    if (args.empty() || args.front() != ',') {
        return std::nullopt;
    }
    return ParseHexField(args.substr(1), 4);
}

}  // namespace

// m_runner is built on m_core, so the core has to stay declared before it. The register list is
// held by reference and must outlive this object.
CEmulatorRole::CEmulatorRole(const std::vector<CSfrEntry>& sfrList, TChipAccess chip, TSink sink)
    : m_runner(m_core),
      m_sfrList(sfrList),
      m_chip(std::move(chip)),
      m_sink(std::move(sink)),
      m_monitor(0x10000, 0xFF)
{
    // Matches the zeroed m_sources, where a ROM value of 0 stands for the emulator ROM.
    m_core.SelectCodeMemory(ECodeMemory::EmulatorRom);
    // Serial output is discarded until SetUartSink installs a receiver.
    m_core.SetSerialSink([](uint8_t) {});
}

// The stop handler uses this and m_sink, and m_sink is destroyed before m_runner because it is
// declared later. Stopping here ends the run while both still exist.
CEmulatorRole::~CEmulatorRole()
{
    m_runner.Stop();
}

void CEmulatorRole::SetUartSink(std::function<void(uint8_t)> sink)
{
    m_core.SetSerialSink(std::move(sink));
}

std::string CEmulatorRole::HandleFrame(std::string_view payload)
{
    if (m_runner.Running()) {
        if (payload == "k") {
            m_runner.Stop();  // its stop handler sends the stop reply
            return {};
        }
        return Reply(EmulatorReply::kRunning);
    }
    // Done before each dispatched command, so that reads, steps and runs see the flash as the
    // writer last left it. A running target is not resynchronized.
    SyncTargetRom();
    return Dispatch(payload);
}

// Comparison is case-sensitive: "pc" reads the program counter, "pS" sets the PLL and "P" writes a
// register. Each handler gets the text after its command letters, with the leading comma still in
// place where the command has one.
std::string CEmulatorRole::Dispatch(std::string_view p)
{
    if (p == "c") {
        return Run(false);
    }
    if (p == "I") {
        return Run(true);
    }
    if (p == "s") {
        return Step();
    }
    // Reached only with the target stopped, since HandleFrame deals with "k" during a run.
    if (p == "k") {
        return Reply(kStopped);
    }
    if (p == "r" || p == "RST") {
        m_core.Reset();
        return Reply(kOk);
    }
    if (p == "pc") {
        char text[5];
        std::snprintf(text, sizeof text, "%4.4X", unsigned(m_core.Pc()));
        return Reply(text);
    }
    if (p == "g") {
        return Registers();
    }
    if (p == "qC") {
        return Reply("QC0000");
    }
    if (p == "qOffsets") {
        return Reply("Text=0000;Data=0000;Bss=0000");
    }
    if (p == "Hg-1" || p == "Hc-1" || p == "qp" || p == "qg" || p == "~") {
        return Reply(kOk);
    }
    if (p.size() >= 2 && (p[0] == 'm' || p[0] == 'M') &&
        (p[1] == 'I' || p[1] == 'X' || p[1] == 'C')) {
        return p[0] == 'm' ? ReadMemory(p[1], p.substr(2)) : WriteMemory(p[1], p.substr(2));
    }
    if (p.size() >= 1 && p[0] == 'P') {
        return WriteRegister(p.substr(1));
    }
    if (p.starts_with("pS")) {
        return SetPll(p.substr(2));
    }
    // "hROM,03" is passed on as "ROM" and ",03".
    if (p.starts_with("hROM") || p.starts_with("hRAM") || p.starts_with("hCLK") ||
        p.starts_with("hRST")) {
        return Select(p.substr(1, 3), p.substr(4));
    }
    if (p.starts_with("Z0") || p.starts_with("z0")) {
        return CodeBreakpoint(p[0] == 'Z', p.substr(2));
    }
    // The third character picks the data space: "Z1X,0100" becomes set, 'X' and ",0100".
    if (p.starts_with("Z1I") || p.starts_with("Z1X") || p.starts_with("z1I") ||
        p.starts_with("z1X")) {
        return DataBreakpoint(p[0] == 'Z', p[2], p.substr(3));
    }
    return Reply(EmulatorReply::kUnknown);
}

// Kind 'C' records go to the emulator ROM whichever code memory is selected; records of another
// kind go to the monitor image.
std::string CEmulatorRole::HandleDownload(const CWireMessage& download)
{
    if (m_runner.Running()) {
        return Reply(EmulatorReply::kRunning);
    }
    for (const CDownloadRecord& record : download.records) {
        if (download.downloadKind == 'C') {
            m_core.LoadCode(ECodeMemory::EmulatorRom, record.address, record.data);
        } else {
            for (size_t i = 0; i < record.data.size(); ++i) {
                // The cast wraps the address at 64 KB, so the index always fits the 0x10000-byte
                // buffer: offset 1 from 0xFFFF lands at 0.
                m_monitor[uint16_t(record.address + i)] = record.data[i];
            }
        }
    }
    return Reply(kOk);
}

// The lock byte matters only while the target ROM is selected; code in the emulator ROM can be run
// and read regardless. The chip is fetched anew on each call because the writer may hold a
// different one by now.
bool CEmulatorRole::EmulationLocked()
{
    return m_core.SelectedCodeMemory() == ECodeMemory::TargetRom &&
           !m_chip().Allows(kLockEmulation);
}

void CEmulatorRole::SyncTargetRom()
{
    // The target ROM is the chip's flash: copy it into the core when the writer changed it.
    const CFlashChip& chip = m_chip();
    // Both the chip's identity and its generation are compared, because two chips could carry the
    // same generation number.
    if (&chip == m_syncedChip && chip.Generation() == m_syncedGeneration) {
        return;
    }
    // Starting from 0xFF and loading all 64 KB overwrites whatever a previous, larger chip left
    // above the end of a smaller one.
    std::vector<uint8_t> image(0x10000, 0xFF);
    std::span<const uint8_t> contents = chip.Contents();
    std::copy_n(contents.begin(), std::min<size_t>(contents.size(), image.size()), image.begin());
    m_core.LoadCode(ECodeMemory::TargetRom, 0, image);
    m_syncedChip = &chip;
    m_syncedGeneration = chip.Generation();
}

std::string CEmulatorRole::Run(bool reset)
{
    if (EmulationLocked()) {
        return Reply(EmulatorReply::kLocked);
    }
    // The selection is saved and set again around the reset, so the run uses the code memory
    // chosen with hROM whatever Reset does to it.
    if (reset) {
        ECodeMemory memory = m_core.SelectedCodeMemory();
        m_core.Reset();
        m_core.SelectCodeMemory(memory);
    }
    // "OK" goes out before the runner can report a stop, so the stop reply always follows it.
    m_sink(Reply(kOk));
    // The empty return value tells the caller that nothing is left to send, as "OK" has already
    // gone through the sink.
    m_runner.Start([this](const CStopInfo&) { m_sink(Reply(kStopped)); });
    return {};
}

std::string CEmulatorRole::Step()
{
    if (EmulationLocked()) {
        return Reply(EmulatorReply::kLocked);
    }
    // Drops a stop request that may still be pending, so that it does not carry over into this
    // step.
    m_core.ClearStopRequest();
    m_core.Step();
    return Reply(kStopped);
}

// The casts do the wrapping: four bytes of 'I' from 00FE come from FE, FF, 00 and 01. The default
// case is 'C', the one other letter Dispatch lets through, and it reads the selected code memory.
uint8_t CEmulatorRole::ReadSpace(char space, uint32_t address)
{
    switch (space) {
    case 'I':
        return m_core.ReadIram(uint8_t(address));
    case 'X':
        return m_core.ReadXdata(uint16_t(address));
    default:
        return m_core.ReadCode(m_core.SelectedCodeMemory(), uint16_t(address));
    }
}

void CEmulatorRole::WriteSpace(char space, uint32_t address, uint8_t value)
{
    switch (space) {
    case 'I':
        m_core.WriteIram(uint8_t(address), value);
        return;
    case 'X':
        m_core.WriteXdata(uint16_t(address), value);
        return;
    default:
        m_core.WriteCode(m_core.SelectedCodeMemory(), uint16_t(address), value);
        if (m_core.SelectedCodeMemory() == ECodeMemory::TargetRom) {
            // A patch of the target ROM is a patch of the chip: keep the two equal.
            m_chip().Poke(uint16_t(address), value);
            // The core already holds this byte. Recording the generation after the poke keeps
            // SyncTargetRom from copying the whole image again for it.
            m_syncedGeneration = m_chip().Generation();
        }
    }
}

std::string CEmulatorRole::ReadMemory(char space, std::string_view args)
{
    std::string_view fields[3];
    // The arguments still begin with a comma, so ",0100,0010" splits into "", "0100" and "0010".
    // Text in the first field means stray characters after the space letter.
    if (!SplitFields(args, fields) || !fields[0].empty()) {
        return Reply(EmulatorReply::kMalformed);
    }
    auto address = ParseHexField(fields[1], 4);
    auto count = ParseHexField(fields[2], 4);
    if (!address || !count || *count == 0 || *count > kMaxTransfer) {
        return Reply(EmulatorReply::kMalformed);
    }
    // Internal and external data stay readable under the lock; only code reads are refused.
    if (space == 'C' && EmulationLocked()) {
        return Reply(EmulatorReply::kLocked);
    }
    std::vector<uint8_t> bytes(*count);
    for (uint32_t i = 0; i < *count; ++i) {
        bytes[i] = ReadSpace(space, *address + i);
    }
    return Reply(HexPairs(bytes));
}

// Everything is checked before the first byte is stored, so a bad digit or a locked chip leaves
// memory as it was. A malformed request is reported as such even when the chip is locked.
std::string CEmulatorRole::WriteMemory(char space, std::string_view args)
{
    size_t colon = args.find(':');
    std::string_view fields[3];
    if (colon == std::string_view::npos || !SplitFields(args.substr(0, colon), fields) ||
        !fields[0].empty()) {
        return Reply(EmulatorReply::kMalformed);
    }
    auto address = ParseHexField(fields[1], 4);
    auto count = ParseHexField(fields[2], 4);
    std::string_view data = args.substr(colon + 1);
    // The data must hold exactly two digits per byte: a count of 3 needs 6 characters. A count of
    // 0 with no data passes and writes nothing.
    if (!address || !count || *count > kMaxTransfer || data.size() != size_t(*count) * 2) {
        return Reply(EmulatorReply::kMalformed);
    }
    std::vector<uint8_t> bytes(*count);
    for (uint32_t i = 0; i < *count; ++i) {
        auto value = ParseHexField(data.substr(i * 2, 2), 2);
        if (!value) {
            return Reply(EmulatorReply::kMalformed);
        }
        bytes[i] = uint8_t(*value);
    }
    if (space == 'C' && EmulationLocked()) {
        return Reply(EmulatorReply::kLocked);
    }
    for (uint32_t i = 0; i < *count; ++i) {
        WriteSpace(space, *address + i, bytes[i]);
    }
    return Reply(kOk);
}

std::string CEmulatorRole::WriteRegister(std::string_view args)
{
    size_t equals = args.find('=');
    if (equals == std::string_view::npos) {
        return Reply(EmulatorReply::kMalformed);
    }
    auto address = ParseHexField(args.substr(0, equals), 2);
    auto value = ParseHexField(args.substr(equals + 1), 2);
    // Accepts 00 and 01 for the program counter and 80 to FF for the SFRs; 02 to 7F are refused.
    if (!address || !value || (*address > kPcLowAddress && *address < 0x80)) {
        return Reply(EmulatorReply::kMalformed);
    }
    // Each write replaces one half of the PC and keeps the other: from 0x1234, "P00=AB" gives
    // 0xAB34 and "P01=CD" gives 0x12CD.
    uint16_t pc = m_core.Pc();
    if (*address == kPcHighAddress) {
        m_core.SetPc(uint16_t((pc & 0x00FF) | *value << 8));
    } else if (*address == kPcLowAddress) {
        m_core.SetPc(uint16_t((pc & 0xFF00) | *value));
    } else {
        m_core.WriteSfr(uint8_t(*address), uint8_t(*value));
    }
    return Reply(kOk);
}

// Every entry yields exactly one byte, even one without an address, because the receiver tells
// registers apart by position alone.
std::string CEmulatorRole::Registers()
{
    std::vector<uint8_t> values;
    values.reserve(m_sfrList.size());
    for (const CSfrEntry& entry : m_sfrList) {
        if (entry.address < 0) {
            values.push_back(0);
        } else if (entry.address == kPcHighAddress) {
            values.push_back(uint8_t(m_core.Pc() >> 8));
        } else if (entry.address == kPcLowAddress) {
            values.push_back(uint8_t(m_core.Pc()));
        } else {
            values.push_back(m_core.ReadSfr(uint8_t(entry.address)));
        }
    }
    return Reply(HexPairs(values));
}

// The clock is changed only after the word has been decoded, so a refused word leaves the old pace
// in force.
std::string CEmulatorRole::SetPll(std::string_view args)
{
    if (args.empty() || args.front() != ',') {
        return Reply(EmulatorReply::kMalformed);
    }
    auto clock = PllClockHz(args.substr(1));
    if (!clock) {
        return Reply(EmulatorReply::kMalformed);
    }
    m_runner.SetClockHz(*clock);
    return Reply(kOk);
}

std::string CEmulatorRole::Select(std::string_view what, std::string_view value)
{
    auto field = AddressArgument(value);
    // Three characters are the comma and two digits: ",03" passes, while ",3" and ",003" are
    // refused.
    bool twoDigits = value.size() == 3;
    // ROM and RAM switch between 00 and 03, CLK and RST between 00 and 01.
    uint32_t alternative = (what == "ROM" || what == "RAM") ? 0x03 : 0x01;
    if (!field || !twoDigits || (*field != 0 && *field != alternative)) {
        return Reply(EmulatorReply::kMalformed);
    }
    static constexpr std::string_view kNames[] = {"ROM", "RAM", "CLK", "RST"};
    // Dispatch passes only these four names, so the search always succeeds and the index stays
    // within m_sources, whose order kNames must follow.
    size_t index =
        size_t(std::find(std::begin(kNames), std::end(kNames), what) - std::begin(kNames));
    m_sources[index] = uint8_t(*field);
    // Only the ROM selection acts on the core; the other three are just recorded.
    if (what == "ROM") {
        m_core.SelectCodeMemory(*field == 0 ? ECodeMemory::EmulatorRom : ECodeMemory::TargetRom);
    }
    return Reply(kOk);
}

std::string CEmulatorRole::CodeBreakpoint(bool set, std::string_view args)
{
    auto address = AddressArgument(args);
    if (!address) {
        return Reply(EmulatorReply::kMalformed);
    }
    m_core.SetCodeBreakpoint(uint16_t(*address), set);
    return Reply(kOk);
}

std::string CEmulatorRole::DataBreakpoint(bool set, char space, std::string_view args)
{
    auto address = AddressArgument(args);
    // An internal address above FF is refused here instead of being wrapped as in memory reads:
    // "Z1I,0100" gives E02.
    if (!address || (space == 'I' && *address > 0xFF)) {
        return Reply(EmulatorReply::kMalformed);
    }
    // Setting stops on reads and writes alike; an access mask of 0 clears the breakpoint.
    m_core.SetDataBreakpoint(space == 'I' ? EDataSpace::Iram : EDataSpace::Xdata,
                             uint16_t(*address),
                             set ? uint8_t(kAccessRead | kAccessWrite) : uint8_t(0));
    return Reply(kOk);
}

}  // namespace Sim
