#pragma once

#include "hex/IntelHex.h"

#include <QByteArray>
#include <QString>

// The flash writer's text image (*.bin, *.rom, mask.bin). Grammar, read byte by byte:
//   file    := { lineEnd | comment | values }
//   lineEnd := '\n' | '\r'                    met where a line begins: skipped
//   comment := '/' { any } ( '\n' | end )
//   values  := value { value }                at most sixteen, ending early after a '\n'
//   value   := hex hex separator              a field is hexadecimal up to its first other
//                                             character; the separator is any one character,
//                                             "\r\n" counting as one
// Values are numbered from 0 in file order; value n belongs to address n. A line of sixteen
// values that are all 0x00 is not stored: its addresses keep what the image held and it does
// not count toward the loaded range (so such lines move the following ones up without touching
// the chip). Values past 0xFFFF are not stored but count toward the range, so a range check
// refuses them.
struct CTextDumpScan {
    bool opened = false;
    bool anyStored = false;
    int lowest = 0;   // first address of the first stored line
    int highest = 0;  // last address of the last stored line
};

// Stores into the image (which is not cleared first).
CTextDumpScan ParseTextDump(const QByteArray& text, ProgramImage& image);
// opened == false when the file cannot be read.
CTextDumpScan LoadTextDump(const QString& path, ProgramImage& image);
