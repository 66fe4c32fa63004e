#pragma once

#include <optional>
#include <vector>

class CLineTable;

// What the stepping commands read from the code: where one instruction can go, and where
// control can leave a source line. The line is every entry of the line table with the line's
// file and number, however many pieces the compiler split it into (a for line holds its test
// and, lower down, its increment), and its code is the addresses those entries cover, not a
// range between line numbers. User-interface thread or the sequencer's worker: the line table is
// only read while a session runs.
namespace StepPlan {

// Where control can go from the instruction at pc: fall-through, jump and call targets.
// Nothing (no value) for a return, JMP @A+DPTR or an address without code: those go where
// the machine's state says.
std::optional<std::vector<int>> Successors(const CLineTable& lines, int pc);

// The target of the ACALL or LCALL at pc, and the return address it pushes.
struct Call {
    int target = -1;
    int returnAddress = -1;
};
std::optional<Call> CallAt(const CLineTable& lines, int pc);

bool IsReturn(const CLineTable& lines, int pc);

// The addresses outside the line at which control arrives when it leaves the line of pc, in
// code order without repeats: the fall-through of its last instructions and the targets of its
// jumps (calls return into the line and are no exits). `singleStep` is set when the line
// returns or jumps through a table (RET, RETI, JMP @A+DPTR): its exits are then not all known.
// `calls` is set when the line calls: only then can its exits be reached in a deeper frame.
struct LineExits {
    std::vector<int> addresses;
    bool singleStep = false;
    bool calls = false;
};
LineExits ExitsOfLine(const CLineTable& lines, int pc);

}  // namespace StepPlan
