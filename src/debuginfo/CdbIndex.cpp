/*
 * Builds lookup tables over a table of debug records, for finding lines, files, functions, symbols
 * and types without scanning it again. Build makes one pass for the name tables, then derives the
 * line tables and the function segments, the last of which needs the function ends collected in
 * that first pass. Most tables hold record numbers instead of copies, so they are meaningful only
 * with the table they were built from, and each RecordIndex must equal the record's position
 * there.
 */
#include "debuginfo/CdbIndex.h"

#include <algorithm>
#include <set>

namespace {

// QHash::insert replaces an existing value, so the test is what makes the first record of a
// repeated key win.
template <typename Hash, typename Value>
void InsertFirst(Hash& hash, const QString& key, Value value)
{
    if (!hash.contains(key)) {
        hash.insert(key, value);
    }
}

}  // namespace

void CCdbIndex::Clear()
{
    m_lineByAddress.clear();
    m_fileLines.clear();
    m_fileOfRecord.clear();
    m_functionSegments.clear();
    m_lineRecords.clear();
    m_functionEnd.clear();
    m_staticFunctionEnd.clear();
    m_staticEndByName.clear();
    m_symbolByName.clear();
    m_typeByTag.clear();
    m_locals.clear();
}

// Starts from empty tables, so it can be called again for another table without mixing the two.
void CCdbIndex::Build(const CdbTable& table)
{
    Clear();
    for (const CdbRecord& r : table) {
        if (r.RecordType == 'L' && r.RecordSpec == 'X') {
            InsertFirst(m_functionEnd, r.Name, r.Address);
        } else if (r.RecordType == 'L' && r.RecordSpec == 'L') {
            m_locals.insert(r.LocalName);
        } else if (r.RecordType == 'L' && r.RecordSpec == 'Y') {
            // Static functions in different modules may share a name, so the scope is part of the
            // key; the second table, by name alone, keeps just the first of them.
            InsertFirst(m_staticFunctionEnd, r.ScopeName + u'$' + r.Name, r.Address);
            InsertFirst(m_staticEndByName, r.Name, r.Address);
        } else if (r.RecordType == 'S' && r.RecordSpec == 'G') {
            InsertFirst(m_symbolByName, r.Name, r.RecordIndex);
        } else if (r.RecordType == 'T') {
            InsertFirst(m_typeByTag, r.StructName, r.RecordIndex);
        }
    }
    BuildLineIndexes(table);
    BuildFunctionSegments(table);
}

void CCdbIndex::BuildLineIndexes(const CdbTable& table)
{
    for (const CdbRecord& r : table) {
        if (r.IsLineRecord()) {
            m_lineRecords.push_back(r.RecordIndex);
        }
    }

    std::vector<int> byAddress = m_lineRecords;
    // The stable sort keeps records of equal address in table order, which decides ties below.
    std::stable_sort(byAddress.begin(), byAddress.end(),
                     [&](int a, int b) { return table[a].Address < table[b].Address; });
    for (int i : byAddress) {
        const CdbRecord& r = table[i];
        if (m_lineByAddress.empty() || m_lineByAddress.back().address != r.Address) {
            m_lineByAddress.push_back({r.Address, r.Line, i});
        } else if (r.Line > m_lineByAddress.back().line) {
            m_lineByAddress.back().line = r.Line;
            m_lineByAddress.back().record = i;
        }
    }

    BuildFileLines(table);
}

void CCdbIndex::BuildFileLines(const CdbTable& table)
{
    // Records that carry no line keep -1; the others get their file's number, given in order of
    // first appearance.
    m_fileOfRecord.assign(table.size(), -1);
    QHash<QString, int> fileIndex;
    std::vector<std::vector<int>> records;
    for (int i : m_lineRecords) {
        auto it = fileIndex.constFind(table[i].Name);
        if (it == fileIndex.constEnd()) {
            it = fileIndex.insert(table[i].Name, static_cast<int>(records.size()));
            records.emplace_back();
        }
        m_fileOfRecord[i] = *it;
        records[*it].push_back(i);
    }
    m_fileLines.resize(records.size());
    for (size_t f = 0; f < records.size(); ++f) {
        FileLines& lines = m_fileLines[f];
        std::vector<int>& byAddress = records[f];
        std::stable_sort(byAddress.begin(), byAddress.end(),
                         [&](int a, int b) { return table[a].Address < table[b].Address; });
        for (int i : byAddress) {
            if (lines.byAddress.empty() || lines.byAddress.back().address != table[i].Address) {
                lines.byAddress.push_back({table[i].Address, table[i].Line, i});
            } else {
                // Raises the line to the highest at this address, while the entry keeps its first
                // record.
                lines.byAddress.back().line = std::max(lines.byAddress.back().line, table[i].Line);
            }
        }
        std::vector<int> byLine;
        for (int i : byAddress) {
            // Lines of 0xFFFF and above stay out of the line order, though they remain in the
            // address order.
            if (table[i].Line < 0xFFFF) {
                byLine.push_back(i);
            }
        }
        // Back in record order within each line, so the first record of a line comes first.
        std::stable_sort(byLine.begin(), byLine.end(), [&](int a, int b) {
            return table[a].Line != table[b].Line ? table[a].Line < table[b].Line : a < b;
        });
        for (int i : byLine) {
            if (lines.byLine.empty() || lines.byLine.back().line != table[i].Line) {
                lines.byLine.push_back({table[i].Line, table[i].Address});
            }
        }
    }
}

// Function ranges may overlap in a malformed file; the first L:G record in file order wins, as
// a scan would find it. A sweep over the range boundaries gives, per stretch of addresses, the
// lowest-numbered L:G record covering it.
void CCdbIndex::BuildFunctionSegments(const CdbTable& table)
{
    struct Event {
        uint64_t at;
        bool open;
        int record;
    };
    std::vector<Event> events;
    for (const CdbRecord& r : table) {
        // Global functions (L:G to L:XG) and static ones (L:F to L:XF of the same module).
        if (r.RecordType != 'L' || (r.RecordSpec != 'G' && r.RecordSpec != 'F')) {
            continue;
        }
        const QHash<QString, uint32_t>& ends =
            r.RecordSpec == 'G' ? m_functionEnd : m_staticFunctionEnd;
        const auto end =
            ends.constFind(r.RecordSpec == 'G' ? r.Name : r.ScopeName + u'$' + r.Name);
        // A function without an end record, or with an end before its start, covers no addresses
        // and is skipped.
        if (end == ends.constEnd() || r.Address > *end) {
            continue;
        }
        events.push_back({r.Address, true, r.RecordIndex});
        // The end address is inclusive, so the range closes one past it; 64 bits keep an end of
        // 0xFFFFFFFF from wrapping to 0.
        events.push_back({uint64_t(*end) + 1, false, r.RecordIndex});
    }
    std::sort(events.begin(), events.end(),
              [](const Event& a, const Event& b) { return a.at < b.at; });

    std::multiset<int> open;
    for (size_t i = 0; i < events.size();) {
        const uint64_t at = events[i].at;
        // Applies all events of one address before choosing a winner, so their order within it
        // does not matter. A range opens at a lower address than it closes, so the find below
        // always succeeds.
        for (; i < events.size() && events[i].at == at; ++i) {
            if (events[i].open) {
                open.insert(events[i].record);
            } else {
                open.erase(open.find(events[i].record));
            }
        }
        const int winner = open.empty() ? -1 : *open.begin();
        // Stores a segment only when the winner changes; it lasts until the next one starts.
        // Record 5 over 0x100-0x1FF and record 9 over 0x180-0x2FF give 0x100 for 5, 0x200 for 9
        // and 0x300 for -1, meaning no function.
        if (m_functionSegments.empty() || m_functionSegments.back().record != winner) {
            m_functionSegments.push_back({at, winner});
        }
    }
}
