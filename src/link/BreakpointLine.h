#pragma once

#include <QString>

class ILineAddressLookup;

// Where a breakpoint on a source line goes. The location is "path:line" (split at the last ':';
// the line 1-based and decimal; the line table finds the source by the path). A line without code moves to the next line of the file that has
// code: the given line is always tried, later ones while they are within the file's line count
// (its newline characters; -1 when it cannot be read). The code address, or -1 when no line
// from there to the end of the file has code.
int BreakpointAddress(const QString& location, const ILineAddressLookup& lines);

// The same search, with the line it ended on: the given line when it has code itself, else the
// next with code. Address and line -1 when there is none.
struct BreakpointPlace {
    int address = -1;
    int line = -1;
};
BreakpointPlace FindBreakpointPlace(const QString& location, const ILineAddressLookup& lines);
