// Random code images run on the core with a bounded instruction count. The first bytes choose
// the set-up (idle stop, data breakpoints, port levels, serial input, code memory); the rest is
// the code image. Illegal instructions are stepped over so that a run goes on past them.

#include "mcs51/Mcs51Core.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6) {
        return 0;
    }
    const uint8_t options = data[0];
    const uint16_t watch = uint16_t(data[1] << 8 | data[2]);
    const uint8_t levels = data[3];
    const uint8_t sliceBits = data[4];
    const std::span<const uint8_t> image(data + 5, std::min<size_t>(size - 5, 0x10000));

    auto core = std::make_unique<Sim::CMcs51Core>();  // fresh per input: runs are repeatable
    const auto memory =
        (options & 0x04) ? Sim::ECodeMemory::EmulatorRom : Sim::ECodeMemory::TargetRom;
    core->LoadCode(memory, 0, image);
    core->SelectCodeMemory(memory);
    core->SetPortInput(1, levels);
    core->SetPortInput(3, uint8_t(levels ^ 0xFF));
    core->Reset();
    core->SetStopOnIdle(options & 0x01);
    if (options & 0x02) {
        core->SetDataBreakpoint(Sim::EDataSpace::Iram, watch & 0xFF,
                                Sim::kAccessRead | Sim::kAccessWrite);
        core->SetDataBreakpoint(Sim::EDataSpace::Sfr, 0x80 | (watch & 0x7F), Sim::kAccessWrite);
        core->SetDataBreakpoint(Sim::EDataSpace::Xdata, watch, Sim::kAccessRead);
        core->SetCodeBreakpoint(watch, true);
    }
    if (options & 0x08) {
        core->FeedSerialInput(image.subspan(0, std::min<size_t>(image.size(), 8)));
    }

    // A budget of instructions, run in slices so that stops of every kind are resumed.
    uint64_t budget = 20000;
    const uint64_t slice = 1 + (sliceBits & 0x3F) * 64;
    for (int stops = 0; budget > 0 && stops < 200; ++stops) {
        const Sim::CStopInfo stop = core->Run(std::min(budget, slice));
        budget -= std::min(budget, stop.instructions);
        if (stop.reason == Sim::EStopReason::IllegalInstruction ||
            stop.reason == Sim::EStopReason::Idle) {
            core->SetPc(uint16_t(stop.pc + 1));
        } else if (stop.reason == Sim::EStopReason::Halted) {
            core->Reset();
        }
        (void)Sim::DescribeStop(stop);
    }
    for (unsigned a = 0x80; a <= 0xFF; ++a) {
        (void)core->ReadSfr(uint8_t(a));
    }
    (void)core->TakeSerialOutput();
    return 0;
}
