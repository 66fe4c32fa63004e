#pragma once

#include <QString>

// The line-to-address half of the line table, as breakpoints by source line need it. The line
// table of the debug information implements it.
//
// Threads: called by whichever thread dispatches a Break or Clear command (the sequencer worker
// or the user-interface thread). The table is built at session start and only read while a
// session runs, so an implementation needs no lock of its own.
class ILineAddressLookup {
public:
    virtual ~ILineAddressLookup() = default;
    // Start address of the first instruction of that line of that file (file name compared
    // exactly), or -1 when the line has no code.
    virtual int FindAddress(const QString& file, int line) const = 0;
};
