#pragma once

#include <QString>

#include <cstdint>

// One 8051 instruction that belongs to a source line.
struct LineEntry {
    int32_t sequence = 0;     // running number as built
    int32_t sourceIndex = 0;  // the reader's record the entry came from
    int32_t address = 0;
    int32_t line = 0;
    int32_t exact = 0;  // 1 when a source line starts at exactly this address
    int32_t lang = 0;   // 1 C, 2 assembler
    QString filename;
    int32_t next_address = 0;  // end (exclusive) of the code range computed for the line
    int32_t functionOffset = 0;
    QString functionName;
};
