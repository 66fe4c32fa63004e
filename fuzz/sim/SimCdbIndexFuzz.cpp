// Arbitrary text read as a .cdb by the simulator's reader, then every query run on what it made.

#include "exec/SimCdbIndex.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    Sim::CCdbIndex cdb;
    cdb.Read(text);
    for (const Sim::CCdbFunction& f : cdb.Functions()) {
        if (f.last < f.first || cdb.FunctionAt(f.first) == nullptr || !cdb.EntryOf(f.name)) {
            __builtin_trap();
        }
    }
    for (const Sim::CCdbLine& line : cdb.Lines()) {
        (void)cdb.FunctionAt(line.address);
    }
    return 0;
}
