#pragma once

#include "exec/SimCdbIndex.h"
#include "mcs51/Mcs51Trace.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// Cycles and calls per function, from the calls and returns the core executes.
//
// A frame opens at each LCALL/ACALL or interrupt entry, named by the function at its target
// (a function entered by a jump, such as main from the start-up code or a callee through a
// function pointer helper, takes over the frame it was jumped from). A RET or RETI closes the
// frame whose return address it takes, found by the stack pointer: frames above it are closed
// with it (the stack was cut back), and a RET that matches no frame (a computed jump) closes
// none. A call's own cycles belong to the caller, the RET's to the callee, an interrupt
// entry's 2 cycles to the handler.
//
// Inclusive cycles count each function once while it is active however deeply it recurses;
// exclusive cycles are those run in the function itself. Functions the .cdb does not name are
// called by their address, "@01a3".
namespace Sim {

class CProfiler final : public IFlowObserver {
public:
    // The run starts at startPc with the given cycle count.
    CProfiler(const CCdbIndex& cdb, uint16_t startPc, uint64_t cycles);

    // The entry marks to hand to the core with this observer.
    const uint8_t* Marks() const { return m_marks.data(); }

    void OnCall(uint16_t target, uint8_t sp, uint64_t cycles) override;
    void OnReturn(uint8_t sp, uint64_t cycles) override;
    void OnArrival(uint16_t pc, uint64_t cycles) override;
    // Closes the frames still open when the run ended.
    void Finish(uint64_t cycles);

    struct CFunctionStats {
        std::string name;
        uint64_t calls = 0;
        uint64_t inclusive = 0;
        uint64_t exclusive = 0;
    };
    // By inclusive cycles, most first, then by name.
    std::vector<CFunctionStats> SortedStats() const;
    // A table headed "inclusive exclusive calls function", one line per function.
    std::string FormatTable() const;
    // "outer;inner cycles" lines, the exclusive cycles of each call path, sorted by path.
    std::string FormatFolded() const;

private:
    struct CFunction {
        CFunctionStats stats;
        unsigned active = 0;  // frames of it now open
    };
    struct CNode {
        int function = 0;
        int parent = -1;
        uint64_t self = 0;
        std::map<int, int> children;  // function -> node
    };
    struct CFrame {
        int function = 0;
        int node = 0;
        int sp = -1;  // the frame's return address is at sp-1..sp; -1 for the outermost
        uint64_t enteredAt = 0;
    };

    int FunctionFor(uint16_t address);
    int NodeFor(int parentNode, int function);
    void Charge(uint64_t cycles);
    void Open(int function, int parentNode, int sp, uint64_t cycles);
    void Close(uint64_t cycles);
    std::string PathOf(int node) const;

    const CCdbIndex& m_cdb;
    std::vector<uint8_t> m_marks;
    std::vector<CFunction> m_functions;
    std::unordered_map<uint32_t, int> m_functionIds;  // by first address
    std::vector<CNode> m_nodes;                       // 0: the root above every frame
    std::vector<CFrame> m_stack;
    uint64_t m_charged = 0;  // cycles up to which the top frame has been charged
};

}  // namespace Sim
