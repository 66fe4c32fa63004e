#pragma once

#include <QString>

#include <functional>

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
