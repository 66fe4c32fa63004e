#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// One entry of the OMF-51 item table: a record, or one of the entries of a record that lists many
// (type entries, line entries, symbols). Only the fields of its kind are filled.
struct KeilItem {
    // Record types the reader looks into.
    enum RecordType : uint8_t {
        kContent = 0x06,
        kScope = 0x10,
        kTypes = 0x20,
        kDebugItems = 0x22,
        kSourceName = 0x24,
    };
    // Def types of a debug-items record.
    enum DefType : uint8_t { kLocalSymbols = 0, kPublicSymbols = 1, kLineNumbers = 3 };
    // Tags of the type entries that carry data.
    enum TypeTag : uint8_t {
        kMemberList = 0x20,
        kArray = 0x22,
        kStructure = 0x25,
        kPointer = 0x28,
    };
    static constexpr int kProcedureBlock = 2;     // block type of a procedure's scope
    static constexpr int kFirstTypeEntry = 0x20;  // type index of type entry 0

    int32_t index = 0;  // the record's number, 0 for the first
    uint8_t recordType = 0;
    int32_t recordLength = 0;
    int32_t defType = -1;  // debug items only
    int32_t segmentId = 0;
    int32_t offset = 0;  // a line item's code address; a symbol's address
    int32_t line = 0;
    QString file;  // the current source name, lower case
    QString scopeName;
    int32_t blockType = -1;
    int32_t contentOffset = 0;
    int32_t segmentType = 0;  // of a symbol: 1 XDATA, 2 DATA, 3 IDATA, 4 and 5 other spaces
    int32_t typeIndex = 0;    // below 0x20 a basic type code, else 0x20 + a type entry's number
    QString name;
    int32_t typeTag = 0;  // of a type entry
    int32_t size = 0;
    int32_t memberList = 0;
    int32_t base = 0;
    QString
        memberText;  // of a member list: "%4.4x" count, then per member offset, type, length, name

    bool IsLineItem() const { return recordType == kDebugItems && defType == kLineNumbers; }
    bool IsSymbol() const
    {
        return recordType == kDebugItems && (defType == kLocalSymbols || defType == kPublicSymbols);
    }
    bool IsTypeEntry() const { return recordType == kTypes; }
};

using KeilItemTable = std::vector<KeilItem>;
