#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// One kept record of a .cdb debug file. Which fields a record fills depends on its kind;
// the others stay empty or zero.
struct CdbRecord {
    int32_t RecordIndex = 0;  // records kept before this one
    char RecordType = 0;      // 'L', 'S' or 'T'
    char RecordSpec = 0;      // L: 'C', 'A', 'G', 'X' (L:XG) or 'L'; S: 'G'; T: 'F'
    // FileName of a line record, FuncName of L:G / L:XG, VariableName of S:G.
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
    QString ScopeName;  // L:L: the function owning the local
    QString LocalName;  // L:L: the local's name

    bool IsLineRecord() const
    {
        return RecordType == 'L' && (RecordSpec == 'C' || RecordSpec == 'A');
    }
};

using CdbTable = std::vector<CdbRecord>;
