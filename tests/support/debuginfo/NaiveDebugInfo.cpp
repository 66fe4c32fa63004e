/*
 * Answers address, line and function queries by scanning the records in table order. The Cdb
 * queries work on the record table and the code image alone. BuildLineTable uses them to produce
 * one entry per instruction, and the remaining queries read those entries, so they find nothing
 * until it has run. The record table is held by reference and must outlive the object.
 */
#include "support/debuginfo/NaiveDebugInfo.h"

#include "debuginfo/OpcodeTable.h"

#include <algorithm>
#include <climits>

CNaiveDebugInfo::CNaiveDebugInfo(const CdbTable& table, std::vector<uint8_t> image, int codeTop)
    : m_table(table),
      m_image(std::move(image)),
      m_codeTop(codeTop)
{}

// Gives -1 for an address below 0, above m_codeTop (itself still valid) or past the image. The
// instruction walks use that -1 as their end mark.
int CNaiveDebugInfo::CodeByte(int64_t address) const
{
    if (address < 0 || address > m_codeTop || address >= static_cast<int64_t>(m_image.size())) {
        return -1;
    }
    return m_image[static_cast<size_t>(address)];
}

int CNaiveDebugInfo::CdbLineAt(uint32_t address, QString& file, int& exact) const
{
    exact = 0;
    for (const CdbRecord& r : m_table) {
        if (r.IsLineRecord() && r.Address == address) {
            exact = 1;
        }
    }
    // Starting at 0 still finds a record at address 0: the search below never selects it, but the
    // key then simply stays 0.
    uint32_t key = 0;
    if (exact == 1) {
        key = address;
    } else {
        for (const CdbRecord& r : m_table) {
            if (r.IsLineRecord() && r.Address < address && r.Address > key) {
                key = r.Address;
            }
        }
    }
    bool found = false;
    int best = 0;
    QString bestFile;
    for (const CdbRecord& r : m_table) {
        if (r.IsLineRecord() && r.Address == key && (!found || r.Line > best)) {
            found = true;
            best = r.Line;
            bestFile = r.Name;
        }
    }
    if (!found) {
        return 0;
    }
    file = bestFile;
    return best;
}

// The address of the first L:X record of a kind ('X' global, 'Y' static) matching the name and,
// when given, the module; -1 when there is none.
static int64_t FirstEnd(const CdbTable& table, char spec, const QString& name,
                        const QString* module)
{
    for (const CdbRecord& r : table) {
        if (r.RecordType == 'L' && r.RecordSpec == spec && r.Name == name &&
            (module == nullptr || r.ScopeName == *module)) {
            return r.Address;
        }
    }
    return -1;
}

// A global function's end takes precedence over a static one's, and the static search accepts a
// match from any module.
int64_t CNaiveDebugInfo::CdbFunctionEnd(const QString& name) const
{
    const int64_t global = FirstEnd(m_table, 'X', name, nullptr);
    return global != -1 ? global : FirstEnd(m_table, 'Y', name, nullptr);
}

int64_t CNaiveDebugInfo::CdbFunctionAt(uint32_t address, QString& name) const
{
    // Global functions run from L:G to their L:XG, static ones from L:F to the L:XF of their
    // module; the first such record in the file that covers the address names it.
    for (const CdbRecord& r : m_table) {
        if (r.RecordType != 'L' || (r.RecordSpec != 'G' && r.RecordSpec != 'F')) {
            continue;
        }
        // The end address belongs to the function, and a function without an end record is passed
        // over.
        const int64_t end = r.RecordSpec == 'G' ? FirstEnd(m_table, 'X', r.Name, nullptr)
                                                : FirstEnd(m_table, 'Y', r.Name, &r.ScopeName);
        if (end != -1 && r.Address <= address && address <= end) {
            name = r.Name;
            return r.Address;
        }
    }
    name.clear();
    return -1;
}

int64_t CNaiveDebugInfo::CdbNextLineAddress(int index) const
{
    const uint32_t address = m_table[index].Address;
    const QString& file = m_table[index].Name;
    bool haveB = false;
    int b = 0;
    for (const CdbRecord& r : m_table) {
        if (r.IsLineRecord() && r.Name == file && r.Address == address && (!haveB || r.Line > b)) {
            haveB = true;
            b = r.Line;
        }
    }
    bool haveC = false;
    int c = 0;
    for (const CdbRecord& r : m_table) {
        if (r.IsLineRecord() && r.Name == file && r.Line > b && r.Line < 0xFFFF &&
            (!haveC || r.Line < c)) {
            haveC = true;
            c = r.Line;
        }
    }
    if (haveC) {
        for (const CdbRecord& r : m_table) {
            if (r.IsLineRecord() && r.Name == file && r.Line == c) {
                return r.Address;
            }
        }
    }
    // With no later line in the file, the range runs on instruction by instruction to the first
    // address without a code byte.
    int64_t a = address;
    while (CodeByte(a) != -1) {
        a += InstructionLength(static_cast<uint8_t>(CodeByte(a)));
    }
    return a;
}

// Entries come out in strictly ascending address order, because a record at or below the highest
// address already handled is skipped. For a line at 0x10 with two 2-byte instructions and its next
// line at 0x14, the entries are 0x10 with exact 1 and 0x12 with exact 0, both with next_address
// 0x14.
void CNaiveDebugInfo::BuildLineTable()
{
    m_entries.clear();
    int64_t covered = -1;
    for (const CdbRecord& r : m_table) {
        if (!r.IsLineRecord()) {
            continue;
        }
        const int64_t start = r.Address;
        if (start <= covered || CodeByte(start) == -1) {
            continue;
        }
        // Marked before the walk, so the address counts as handled even if the end is not above
        // the start and no entry is added.
        covered = start;
        QString file;
        int exact = 0;
        CdbLineAt(r.Address, file, exact);
        const bool assembler = file.endsWith(".asm", Qt::CaseInsensitive);
        const int first = CodeByte(start);
        int64_t end = 0;
        if (assembler) {
            end = start + InstructionLength(static_cast<uint8_t>(first));
        } else if (first == 0x22) {
            end = start + 1;
        } else {
            // RecordIndex is used as a position in the record table, so the two must agree. The
            // cap keeps the end within the int that the entry stores.
            end = std::min<int64_t>(CdbNextLineAddress(r.RecordIndex), INT_MAX);
        }
        for (int64_t a = start; a < end;) {
            const int op = CodeByte(a);
            if (op == -1) {
                break;
            }
            LineEntry e;
            e.sequence = static_cast<int>(m_entries.size());
            e.sourceIndex = r.RecordIndex;
            e.address = static_cast<int>(a);
            // Looked up anew for each instruction, so a record inside the range gives its own line
            // to the instructions from there on.
            e.line = CdbLineAt(static_cast<uint32_t>(a), e.filename, e.exact);
            e.lang = r.RecordSpec == 'C' ? 1 : 2;
            e.next_address = static_cast<int>(end);
            m_entries.push_back(e);
            covered = std::max(covered, a);
            // These opcodes end the walk even before end is reached; next_address still holds the
            // full end.
            if (op == 0x22 || op == 0x32) {
                break;
            }
            a += InstructionLength(static_cast<uint8_t>(op));
        }
    }
}

int CNaiveDebugInfo::FindLine(int address, QString& file, int& exact) const
{
    for (const LineEntry& e : m_entries) {
        if (e.address == address) {
            file = e.filename;
            exact = e.exact;
            return e.line;
        }
    }
    return -1;
}

// Because entries ascend, the first match is the lowest address of the line.
int CNaiveDebugInfo::FindAddress(const QString& file, int line) const
{
    for (const LineEntry& e : m_entries) {
        if (e.filename == file && e.line == line) {
            return e.address;
        }
    }
    return -1;
}

int CNaiveDebugInfo::FindLineEnd(const QString& file, int line) const
{
    for (const LineEntry& e : m_entries) {
        if (e.filename == file && e.line == line) {
            return e.next_address;
        }
    }
    return -1;
}

int CNaiveDebugInfo::EntryIndexOf(int address) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].address == address) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CNaiveDebugInfo::LineStartOf(int address) const
{
    int previousLine = 0;
    int remembered = -1;
    for (const LineEntry& e : m_entries) {
        if (e.line != previousLine) {
            remembered = e.address;
        }
        previousLine = e.line;
        if (e.address == address) {
            return remembered == -1 ? address : remembered;
        }
    }
    return -1;
}

// The index counts line-table entries, as EntryIndexOf returns them, not records as in
// CdbNextLineAddress. Only line numbers are compared, not file names.
int CNaiveDebugInfo::NextLineAddress(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_entries.size())) {
        return -1;
    }
    for (size_t i = static_cast<size_t>(index) + 1; i < m_entries.size(); ++i) {
        if (m_entries[i].line != m_entries[index].line) {
            return m_entries[i].address;
        }
    }
    return -1;
}
