#pragma once

#include "debuginfo/DebugProject.h"

class CLineTable;

// A reader of one toolchain's debug output that has its own tables: the ELF/stabs reader
// (compiler style 1) and the KEIL object-file reader (style 3) plug in here.
class IDebugReader {
public:
    virtual ~IDebugReader() = default;
    // Empties the reader's tables; the stabs reader's are emptied at every load, whatever the
    // style.
    virtual void Clear() = 0;
    // Reads the project's debug file: 1 on success, -1 on failure (the reader has told the user).
    virtual int Load(const DebugProject& project) = 0;
    // Appends the reader's line entries to the empty table, whose code image is loaded.
    virtual void BuildLineTable(CLineTable& table) = 0;
};
