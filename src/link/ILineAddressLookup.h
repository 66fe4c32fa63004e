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
    // Start address of the first instruction of that line of that file, or -1 when the line has
    // no code. `file` is the source's path as the user gave it (absolute, possibly with '\\'
    // and a drive from Windows) or a file name as the table itself reports them; the
    // implementation knows how its sources are named (the file name, or the path within the
    // project, which tells events.c from sub/events.c).
    virtual int FindAddress(const QString& file, int line) const = 0;
};
