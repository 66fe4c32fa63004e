#pragma once

#include <QString>

// The type queries of the KEIL object-file reader that the member and element evaluation of the
// watches walks. A type index below 0x20 is a basic type code; 0x20 + k names type entry k.
// Read-only over the loaded table.
class IKeilTypes {
public:
    virtual ~IKeilTypes() = default;
    // Type index of the first public symbol with that name; 0 when there is none.
    virtual int KeilSymbolType(const QString& name) const = 0;
    // Tag, size and base of the type entry; 0 when there is no such entry (a basic type code).
    virtual int KeilTypeTag(int type) const = 0;
    virtual int KeilTypeSize(int type) const = 0;
    virtual int KeilTypeBase(int type) const = 0;
    // Offset and type index of a member of a structure type; 1 when found, else 0.
    virtual int KeilFindMember(int type, const QString& member, int& offset,
                               int& memberType) const = 0;
};

// Byte size of a basic type code that is a plain value (2 to 7); 0 for any other code.
inline int KeilBasicSize(int type)
{
    switch (type) {
    case 2:
    case 3:
        return 1;
    case 4:
    case 5:
        return 2;
    case 6:
    case 7:
        return 4;
    default:
        return 0;
    }
}
