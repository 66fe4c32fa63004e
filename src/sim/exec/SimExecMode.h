#pragma once

#include "mcs51/Mcs51Core.h"

#include <cstdint>
#include <string>
#include <vector>

// rariro-sim --exec: run a HEX image from reset and print the state in a fixed text form that
// other tools compare:
//   instructions=<decimal>
//   cycles=<decimal machine cycles>
//   pc=<4 hex> a=<2 hex> b=<2 hex> psw=<2 hex> sp=<2 hex> dptr=<4 hex>
//   iram=<512 hex>                           (with --dump iram)
//   xdata:0000-03ff=<2 hex per byte>         (with --dump xdata:0000-03FF)
// in lower case, the dumps in the order asked for.
namespace Sim {

struct CDumpRange {
    bool xdata = false;  // else the 256 bytes of internal RAM
    uint16_t first = 0;
    uint16_t last = 0xFF;
};

struct CExecOptions {
    std::string hexPath;
    uint64_t maxInstructions = UINT64_MAX;
    bool stopOnIdle = false;
    std::vector<CDumpRange> dumps;
};

// "iram,xdata:0000-03FF": items separated by commas. False with error set on a bad item.
bool ParseDumpList(const std::string& list, std::vector<CDumpRange>& dumps, std::string& error);

std::string FormatState(CMcs51Core& core, const std::vector<CDumpRange>& dumps);

// Loads, runs and formats. out receives the state, err one message line when the run did not
// end on idle or at the instruction count. Returns the exit status: 0 stopped on idle or at
// the count, 1 a bad file, an illegal instruction or a halted core.
int RunExec(const CExecOptions& options, std::string& out, std::string& err);

}  // namespace Sim
