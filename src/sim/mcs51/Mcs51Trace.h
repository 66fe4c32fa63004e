#pragma once

#include <array>
#include <cstdint>

// What a traced run of the core reports, for coverage and profiles. A run with no trace set
// takes the plain loop, which has none of these checks.
namespace Sim {

// Calls and returns as the core executes them. Called on the thread running the core, from
// inside Run(); cycles is the core's count when the event happened.
class IFlowObserver {
public:
    virtual ~IFlowObserver() = default;
    // An LCALL or ACALL (its own cycles counted) or an interrupt entry (its 2 cycles not yet
    // counted) has pushed its return address; sp is the stack pointer after the push.
    virtual void OnCall(uint16_t target, uint8_t sp, uint64_t cycles) = 0;
    // A RET or RETI has run; sp is the stack pointer it found (pointing at the high byte of
    // the address it took).
    virtual void OnReturn(uint8_t sp, uint64_t cycles) = 0;
    // The next instruction is at a marked address and was reached by anything but a call
    // (a jump, a fall-through): how a function entered by LJMP is noticed.
    virtual void OnArrival(uint16_t pc, uint64_t cycles) = 0;
};

// Flags of CExecTrace::ways.
inline constexpr uint8_t kWentOn = 1;    // the instruction was followed by the one after it
inline constexpr uint8_t kBranched = 2;  // it was followed by an instruction elsewhere

// Tables of 65536 entries, one per code address, owned by the caller; null ones are not kept.
struct CExecTrace {
    uint64_t* hits = nullptr;  // executions of the instruction at the address
    uint8_t* ways = nullptr;   // with hits: kWentOn | kBranched, seen after it
    IFlowObserver* flow = nullptr;
    const uint8_t* marks = nullptr;  // with flow: nonzero where OnArrival is wanted

    bool Active() const { return hits != nullptr || flow != nullptr; }
};

enum class EFlowKind : uint8_t { None, Call, Return };

// LCALL, the eight ACALLs, RET and RETI.
constexpr std::array<EFlowKind, 256> MakeFlowKinds()
{
    std::array<EFlowKind, 256> kinds{};
    for (unsigned row = 0x10; row < 0x100; row += 0x20) {
        kinds[row + 1] = EFlowKind::Call;
    }
    kinds[0x12] = EFlowKind::Call;
    kinds[0x22] = EFlowKind::Return;
    kinds[0x32] = EFlowKind::Return;
    return kinds;
}
inline constexpr std::array<EFlowKind, 256> kFlowKinds = MakeFlowKinds();

}  // namespace Sim
