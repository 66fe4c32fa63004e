#pragma once

#include "exec/SimCdbIndex.h"
#include "mcs51/Mcs51Trace.h"

#include <string>
#include <vector>

// Line and branch coverage of one run, written as an lcov tracefile.
//
// A C line counts as often as the most executed of the instructions its line records start at.
// The conditional jumps (JC, JNC, JB, JNB, JBC, JZ, JNZ, CJNE, DJNZ) between a line's record
// and the next record, within its function, are that line's branches: for each, branch 0 is
// the jump taken and branch 1 the fall-through, counted 1 when seen and 0 when not, "-" when
// the jump never ran. The instructions are found by decoding the code image from the record's
// address.
namespace Sim {

class CCoverage {
public:
    CCoverage();

    // The tables to hand to the core.
    uint64_t* Hits() { return m_hits.data(); }
    uint8_t* Ways() { return m_ways.data(); }

    // The tracefile. sourceDir is put before relative file names (empty: they stay as they are).
    std::string FormatLcov(const CCdbIndex& cdb, const std::vector<uint8_t>& code,
                           const std::string& sourceDir, const std::string& testName) const;

private:
    std::vector<uint64_t> m_hits;
    std::vector<uint8_t> m_ways;
};

// True for the opcodes of the conditional jumps.
bool IsConditionalJump(uint8_t op);

}  // namespace Sim
