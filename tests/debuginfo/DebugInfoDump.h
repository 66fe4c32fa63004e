#pragma once

#include "debuginfo/CdbRecord.h"

#include <QString>

class CLineTable;

// Text forms of what the reader and the line table hold, for comparison with stored dumps:
// one line per record (only the fields it fills) and one per line entry with its disassembly.
QString DumpCdbTable(const CdbTable& table);
QString DumpLineTable(const CLineTable& table);
