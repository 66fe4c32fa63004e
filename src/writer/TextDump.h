#pragma once

#include "hex/IntelHex.h"

#include <QByteArray>
#include <QString>

// The flash writer's text image (*.bin, *.rom, mask.bin). Grammar, read byte by byte:
//   file    := { lineEnd | comment | values }
//   lineEnd := '\n' | '\r'                    met where a line begins: skipped
//   comment := '/' { any } ( '\n' | end )
//   values  := value { value }                at most sixteen, ending early after a '\n'
//   value   := hex hex separator              the separator is any one character that is not a
//                                             hexadecimal digit, "\r\n" counting as one; the
//                                             file's last value may end without one
// Values are numbered from 0 in file order; value n belongs to address n. Every line is stored,
// sixteen zeros too (a chip's zeros stay zeros). Values past 0xFFFF are not stored but count
// toward the range, so a range check refuses them. A line that breaks the grammar (a field that
// is not two hexadecimal digits, a hexadecimal digit as separator) makes the whole text no dump: it is named
// by its number and nothing may be programmed from it.
struct CTextDumpScan {
    bool opened = false;
    bool anyStored = false;
    int lowest = 0;   // first address of the first stored line
    int highest = 0;  // last address of the last stored line
    int badLine = 0;  // 1-based number of the first line that breaks the grammar; 0: none
};

// Stores into the image (which is not cleared first).
CTextDumpScan ParseTextDump(const QByteArray& text, ProgramImage& image);
