#pragma once

#include <QString>

// The line-to-address half of the line table, for code that places breakpoints on source lines.
class ILineAddressLookup {
public:
    virtual ~ILineAddressLookup() = default;
    // Start address of the first instruction of that line of that file (file name compared
    // exactly), or -1 when the line has no code.
    virtual int FindAddress(const QString& file, int line) const = 0;
};
