#pragma once

#include "debuginfo/CdbRecord.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

// Lookup structures over a CdbTable, built once after reading, so that each query of the reader
// answers in logarithmic or constant time with the same result as a scan in record order.
class CCdbIndex {
public:
    void Build(const CdbTable& table);
    void Clear();

    // One per distinct line-record address, sorted: the greatest Line there and the first record
    // that has it.
    struct AddressLine {
        uint32_t address;
        int32_t line;
        int record;
    };
    // One per distinct Line below 0xFFFF of a file, sorted: the address of the first record of
    // that file with that Line.
    struct LineAddress {
        int32_t line;
        uint32_t address;
    };
    // From start on (up to the next segment), the first L:G or L:F record whose function range holds
    // the address, or -1.
    struct FunctionSegment {
        uint64_t start;
        int record;
    };

    // The lines of one source file, for the next-line rule.
    struct FileLines {
        std::vector<AddressLine> byAddress;
        std::vector<LineAddress> byLine;
    };

    std::vector<AddressLine> m_lineByAddress;
    std::vector<FileLines> m_fileLines;
    std::vector<int> m_fileOfRecord;  // index into m_fileLines for a line record, else -1
    std::vector<FunctionSegment> m_functionSegments;
    std::vector<int> m_lineRecords;          // line records in record order
    QHash<QString, uint32_t> m_functionEnd;        // first L:XG per name
    QHash<QString, uint32_t> m_staticFunctionEnd;  // first L:XF per module$name
    QHash<QString, uint32_t> m_staticEndByName;    // first L:XF per bare name, in file order
    QHash<QString, int> m_symbolByName;      // first S:G per name
    QHash<QString, int> m_typeByTag;         // first T per tag
    QSet<QString> m_locals;                  // LocalName of every L:L

private:
    void BuildLineIndexes(const CdbTable& table);
    void BuildFileLines(const CdbTable& table);
    void BuildFunctionSegments(const CdbTable& table);
};
