#pragma once

#include "mcs51/Mcs51Core.h"

#include <cstdint>
#include <optional>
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
//
// A test runner adds where the program's serial output goes and comes from, what ends the run
// and sets the exit status, and the profile and coverage files.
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

    std::string cdbPath;    // symbols and lines
    std::string uartOut;    // a file or "-"; empty: what the program transmits is dropped
    std::string uartIn;     // a file or "-"; empty: nothing is received
    std::string statePath;  // empty: the state goes to out
    std::optional<uint16_t> exitOnXdata;  // a write there ends the run, the byte its status
    std::optional<uint16_t> exitOnPc;     // reaching it ends the run with status 0
    std::string exitOnSymbol;             // the same for a function of the .cdb
    uint64_t timeoutCycles = 0;           // 0: none; else the run ends with status 124
    std::string profilePath;              // the table; the folded stacks go to PATH.folded
    std::string coveragePath;             // an lcov tracefile
};

// Exit statuses besides the program's own.
inline constexpr int kExitLoadError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitTimeout = 124;

// "1234" or "0x1234" as a 16-bit address; false otherwise.
bool ParseExecAddress(const std::string& text, uint16_t& value);
// "xdata:ADDR" for --exit-on.
bool ParseExitOn(const std::string& text, uint16_t& address);

// "iram,xdata:0000-03FF": items separated by commas. False with error set on a bad item.
bool ParseDumpList(const std::string& list, std::vector<CDumpRange>& dumps, std::string& error);

std::string FormatState(CMcs51Core& core, const std::vector<CDumpRange>& dumps);

// Loads, runs and formats. out receives the state (unless it goes to statePath), err one
// message line when the run did not end as asked. Returns the exit status: the byte written
// for exitOnXdata; 0 stopped on idle, at the count or at exitOnPc/exitOnSymbol; 124 at the
// time-out; 1 a bad file, an illegal instruction, a halted core or a file that could not be
// written; 2 a symbol the .cdb does not have.
int RunExec(const CExecOptions& options, std::string& out, std::string& err);

}  // namespace Sim
