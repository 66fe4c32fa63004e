#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// One kept record of a .cdb debug file. Which fields a record fills depends on its kind;
// the others stay empty or zero.
struct CdbRecord {
    int32_t RecordIndex = 0;  // records kept before this one
    char RecordType = 0;      // 'L', 'S' or 'T'
    // L: 'C', 'A', 'G', 'X' (L:XG), 'L', 'F' (file scope) or 'Y' (L:XF); S: 'G', 'L' (local) or
    // 'F' (file scope); T: 'F'
    char RecordSpec = 0;
    // FileName of a line record, FuncName of L:G / L:XG / L:F / L:XF, VariableName of S records.
    QString Name;
    int32_t Line = 0;
    int32_t Level = 0;
    int32_t Block = 0;
    // Code address of a line record, StartAddress of L:G, EndAddress of L:XG, data address of L:L.
    uint32_t Address = 0;
    int32_t memory_size = 0;
    char dcl_type[4] = {};     // first two letters of the first type token ("SI", "DG", "ST"...)
    char target_type[4] = {};  // first two letters of the token after a D declarator
    char sign = 0;
    char address_space = 0;
    QString StructName;
    QString ListStr;    // T records: the raw member list
    QString ScopeName;  // L:L, S:L: the function owning the local; L:F, L:XF, S:F: the module
    QString LocalName;  // L:L: the local's name
    QString TypeChain;  // S records: the whole type ("DA8d,SI", "DG,STrec", "SB0$1")
    QString Registers;  // S records in registers (space 'R'): "r6,r7", lowest byte first

    bool IsLineRecord() const
    {
        return RecordType == 'L' && (RecordSpec == 'C' || RecordSpec == 'A');
    }
};

using CdbTable = std::vector<CdbRecord>;
