#pragma once

#include <QString>

#include <functional>
#include <vector>

class CLineTable;

// What a debug-information reader answers while its line items are turned into line entries.
class ILineSource {
public:
    virtual ~ILineSource() = default;
    virtual int LineAt(int address, QString& file, int& exact) const = 0;
    virtual QString FunctionName(int /*address*/) const { return {}; }
    virtual int FunctionOffset(int /*address*/) const { return 0; }
};

// End (exclusive) of the code range of a line item starting at `start`: one instruction for an
// assembler item, one byte when the first instruction is RET, else the reader's next-line
// address (asked only then).
int LineItemEnd(const CLineTable& table, int start, bool assembler,
                const std::function<int()>& nextLineAddress);

// Appends one entry per instruction from start while below end, stopping at the end of the code
// or after a RET or RETI. Returns the highest address appended, or -1 when none was.
int AppendLineItem(CLineTable& table, const ILineSource& source, int sourceIndex, int start,
                   int end, int lang);

// Where a walk through the code image by instruction lengths from an address runs out of code
// (reaches a byte without code or passes the code top). Computed for every address at the first
// need, so the lines after a file's last line record do not each walk the rest of the image.
class CCodeWalkEnd {
public:
    explicit CCodeWalkEnd(const CLineTable& table) : m_table(table) {}
    int From(int address);

private:
    const CLineTable& m_table;
    std::vector<int> m_end;
};
