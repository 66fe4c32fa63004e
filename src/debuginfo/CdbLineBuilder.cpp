/*
 * Walks the line records in record order and appends a line item for each one that starts above
 * all code covered so far and holds a code byte. LineItemEnd settles where an item ends, with a
 * callback that supplies the next line's address or, failing that, the end found by the code walk.
 */
#include "debuginfo/CdbLineBuilder.h"

#include "debuginfo/CCdbReader.h"
#include "debuginfo/CLineTable.h"
#include "debuginfo/LineTableBuilder.h"
#include "debuginfo/OpcodeTable.h"

#include <algorithm>
#include <climits>

namespace {

class CCdbLineSource : public ILineSource {
public:
    explicit CCdbLineSource(const CCdbReader& cdb) : m_cdb(cdb) {}
    int LineAt(int address, QString& file, int& exact) const override
    {
        return m_cdb.CdbLineAt(static_cast<uint32_t>(address), file, exact);
    }

private:
    // Held by reference, so the reader must outlive this source.
    const CCdbReader& m_cdb;
};

}  // namespace

void BuildCdbLineTable(const CCdbReader& cdb, CLineTable& table)
{
    const CCdbLineSource source(cdb);
    CCodeWalkEnd walkEnd(table);
    // Starting at -1 lets a record at address 0 pass the test below.
    int64_t covered = -1;
    for (int i : cdb.Index().m_lineRecords) {
        const int64_t start = cdb.Table()[i].Address;
        if (start <= covered) {
            continue;
        }
        // A record pointing outside the code image adds nothing and must not hide the records
        // after it.
        if (start > INT_MAX || table.CodeByte(static_cast<int>(start)) < 0) {
            continue;
        }
        covered = start;
        QString file;
        int exact = 0;
        cdb.CdbLineAt(static_cast<uint32_t>(start), file, exact);
        const bool assembler = file.endsWith(QStringLiteral(".asm"), Qt::CaseInsensitive);
        const int begin = static_cast<int>(start);
        const int end = LineItemEnd(table, begin, assembler, [&] {
            const int64_t next = cdb.CdbNextLineRecordAddress(i);
            return next < 0 ? walkEnd.From(begin)
                            : static_cast<int>(std::min<int64_t>(next, INT_MAX));
        });
        const int last = AppendLineItem(table, source, i, begin, end, cdb.CdbLanguageOf(i));
        // The maximum keeps the mark at start or above, whatever AppendLineItem returns.
        covered = std::max<int64_t>(covered, last);
    }
}
