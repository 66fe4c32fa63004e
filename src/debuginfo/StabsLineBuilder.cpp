/*
 * Fills the line table from the line records of a stab table. For each record it finds the start
 * address and language, lets LineItemEnd choose the end, and has AppendLineItem add the
 * instructions between. CStabLineSource answers the questions asked along the way from the reader.
 */
#include "debuginfo/StabsLineBuilder.h"

#include "debuginfo/CElfStabsReader.h"
#include "debuginfo/CLineTable.h"
#include "debuginfo/LineTableBuilder.h"
#include "debuginfo/OpcodeTable.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The answers of one line entry while its instructions are appended.
class CStabLineSource : public ILineSource {
public:
    CStabLineSource(const CElfStabsReader& reader, int index) : m_reader(reader), m_index(index)
    {
        // The name is fetched once here, as it is the same for every instruction of the record.
        m_reader.StabFunctionName(index, m_function);
    }
    int LineAt(int address, QString& file, int& exact) const override
    {
        return m_reader.StabLineAt(static_cast<uint32_t>(address), file, exact);
    }
    QString FunctionName(int /*address*/) const override { return m_function; }
    int FunctionOffset(int address) const override
    {
        return m_reader.StabFunctionOffset(m_index, address);
    }

private:
    const CElfStabsReader& m_reader;
    int m_index;
    QString m_function;
};

int ClampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace

void BuildStabsLineTable(const CElfStabsReader& reader, CLineTable& table)
{
    // Shared by all records, so its table of walk ends is computed at most once per build.
    CCodeWalkEnd walk(table);
    const std::vector<StabEntry>& stabs = reader.Stabs();
    for (size_t k = 0; k < stabs.size(); ++k) {
        if (stabs[k].n_type != StabType::kSline) {
            continue;
        }
        const int i = static_cast<int>(k);
        // Kept in 64 bits until the range test has passed. Casting first could turn a large
        // address into one that seems to hold code.
        const int64_t start = reader.StabLineAddress(i);
        // A line outside the code image adds nothing.
        if (start > INT_MAX || table.CodeByte(static_cast<int>(start)) < 0) {
            continue;
        }
        const int begin = static_cast<int>(start);
        const int lang = reader.StabLineLanguage(i);
        // Without a following line in the table, the range runs to where the code from begin gives
        // out.
        const int end = LineItemEnd(table, begin, lang == 2, [&] {
            const std::optional<int64_t> next = reader.StabNextLineFromTable(i);
            return next ? ClampToInt(*next) : walk.From(begin);
        });
        AppendLineItem(table, CStabLineSource(reader, i), i, begin, end, lang);
    }
}
