/*
 * Answers which source line, language, function and code range belong to a stab entry or a code
 * address. Loading goes from Load through ElfStabsLoad to SetTables, which installs the table and
 * rebuilds the links and the address index from it. The queries use entry numbers as their
 * currency: they check the index, follow m_links to a neighbouring function, block end, source or
 * line entry, and combine the values of the two. A line's value means an offset or an absolute
 * address depending on what precedes it, so most of the work lies in choosing the base.
 */
#include "debuginfo/CElfStabsReader.h"

#include "debuginfo/CLineTable.h"
#include "debuginfo/ElfStabsFile.h"
#include "debuginfo/OpcodeTable.h"
#include "debuginfo/StabsLineBuilder.h"
#include "host/Paths.h"

#include <QFile>
#include <QFileInfo>

CElfStabsReader::CElfStabsReader(StackPointer stackPointer)
    : m_stackPointer(std::move(stackPointer))
{}

void CElfStabsReader::Clear()
{
    // The links and the index refer to entries of this table by number, so they have to be emptied
    // along with it.
    m_tables = {};
    m_links.Clear();
    m_lineIndex.Clear();
    m_hasCLine = false;
}

int CElfStabsReader::Load(const DebugProject& project)
{
    // The parts are joined as they stand, so the directory must already end with its separator.
    return ElfStabsLoad(
        Host::ResolveCaseInsensitive(project.directory + project.name + QStringLiteral(".exe")));
}

void CElfStabsReader::BuildLineTable(CLineTable& table)
{
    BuildStabsLineTable(*this, table);
}

int CElfStabsReader::ElfStabsLoad(const QString& path)
{
    // Emptied before the open is tried, so a failed load does not leave the previous program's
    // lines behind.
    Clear();
    QFile file(path);
    // Only a regular file: opening a FIFO would wait for a writer.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // Read, not mapped: a file cut short by a build while it is read must not fault.
    const QByteArray bytes = file.readAll();
    SetTables(ReadElfStabs(
        {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())}));
    // 1 says that the file could be opened and read, not that any stabs were found in it.
    return 1;
}

void CElfStabsReader::SetTables(ElfStabsTables tables)
{
    // The order matters: the links and the index are built from the installed table, and the
    // language test below already follows the links.
    m_tables = std::move(tables);
    m_links.Build(m_tables.stabs);
    m_lineIndex.Build(m_tables.stabs);
    m_hasCLine = false;
    for (int i = m_links.NextLine(0); i >= 0 && !m_hasCLine; i = m_links.NextLine(i + 1)) {
        m_hasCLine = StabLineLanguage(i) == 1;
    }
}

bool CElfStabsReader::IsLine(int i) const
{
    // The sign is tested before the cast, since a negative number would turn into a huge size_t.
    return i >= 0 && static_cast<size_t>(i) < Stabs().size() &&
           Stabs()[static_cast<size_t>(i)].n_type == StabType::kSline;
}

int CElfStabsReader::StabLineLanguage(int i) const
{
    if (!IsLine(i)) {
        return -1;
    }
    const int before = m_links.PreviousFunctionOrSource(i);
    if (before >= 0 && Stabs()[static_cast<size_t>(before)].n_type == StabType::kSo) {
        return 2;
    }
    // With no function or source before the line, before is -1 and the search starts at entry 0.
    // After an N_FUN at entry 4 it starts at entry 5, where an N_SOL makes the line a C line.
    const int source = m_links.NextSourceFile(before + 1);
    if (source < 0) {
        return -1;
    }
    return Stabs()[static_cast<size_t>(source)].n_type == StabType::kSol ? 1 : 2;
}

int64_t CElfStabsReader::StabLineAddress(int i) const
{
    if (!IsLine(i)) {
        return -1;
    }
    const uint32_t value = Stabs()[static_cast<size_t>(i)].n_value;
    if (StabLineLanguage(i) != 1) {
        return value;
    }
    const int function = m_links.PreviousFunction(i);
    // Entry 0 exists here, because IsLine has already found entry i in the table.
    const uint32_t base = Stabs()[static_cast<size_t>(function >= 0 ? function : 0)].n_value;
    // The sum wraps in 32 bits and is then widened unsigned, so it cannot be mistaken for the -1
    // of a failed query. A function at 0x0100 and a line value of 0x12 give 0x0112.
    return static_cast<uint32_t>(base + value);
}

std::optional<int64_t> CElfStabsReader::StabNextLineFromTable(int i) const
{
    if (i < 0 || static_cast<size_t>(i) >= Stabs().size()) {
        return std::nullopt;
    }
    int next = m_links.NextLine(i + 1);
    // A line with no function or block end anywhere before it is passed over.
    if (next >= 0 && m_links.PreviousFunctionOrBlockEnd(next) < 0) {
        // The first line after the first mark has a mark before it, which makes the lookup of mark
        // below a valid index.
        const int first = m_links.FirstFunctionOrBlockEnd();
        next = first < 0 ? -1 : m_links.NextLine(first + 1);
    }
    if (next < 0) {
        return std::nullopt;
    }
    const StabEntry& line = Stabs()[static_cast<size_t>(next)];
    const StabEntry& mark = Stabs()[static_cast<size_t>(m_links.PreviousFunctionOrBlockEnd(next))];
    // Inside a function the value is an offset from its start; after a block end it is taken as
    // the address itself.
    if (mark.n_type == StabType::kFun) {
        return static_cast<uint32_t>(mark.n_value + line.n_value);
    }
    return line.n_value;
}

int64_t CElfStabsReader::StabNextLineAddress(int i, const CLineTable& code) const
{
    if (const std::optional<int64_t> next = StabNextLineFromTable(i)) {
        return *next;
    }
    // For an entry that is no line this is -1, which skips the walk and is returned.
    int64_t address = StabLineAddress(i);
    while (address >= 0 && address <= code.CodeTop()) {
        const int op = code.CodeByte(static_cast<int>(address));
        if (op < 0) {
            break;
        }
        address += InstructionLength(static_cast<uint8_t>(op));
    }
    return address;
}

void CElfStabsReader::StabFunctionName(int i, QString& name) const
{
    name.clear();
    if (!IsLine(i)) {
        return;
    }
    const int mark = m_links.PreviousFunctionOrBlockEnd(i);
    if (mark >= 0 && Stabs()[static_cast<size_t>(mark)].n_type == StabType::kFun) {
        const QString& text = Stabs()[static_cast<size_t>(mark)].string;
        // "main:F1" gives "main". Without a colon indexOf gives -1, and left(-1) returns the whole
        // string.
        name = text.left(text.indexOf(u':'));
    }
}

int32_t CElfStabsReader::StabFunctionOffset(int i, int64_t address) const
{
    if (i < 0 || static_cast<size_t>(i) >= Stabs().size()) {
        return 0;
    }
    const uint32_t value = Stabs()[static_cast<size_t>(i)].n_value;
    // For a C line of value 0x12 at 0x0112, address 0x0115 gives 0x15. For an assembler line the
    // value and the line address cancel, leaving the address itself.
    return static_cast<int32_t>(value + static_cast<uint32_t>(address) -
                                static_cast<uint32_t>(StabLineAddress(i)));
}

int CElfStabsReader::StabLineAt(uint32_t address, QString& file, int& exact) const
{
    if (address >= CStabLineIndex::kAddresses) {
        return LineAtByWalk(address, file, exact);
    }
    const CStabLineIndex::Answer answer = m_lineIndex.At(address);
    // The file is reported even when no line is found, while exact is then left alone, just as in
    // LineAtByWalk.
    if (answer.fileEntry >= 0) {
        file = Stabs()[static_cast<size_t>(answer.fileEntry)].string;
    }
    if (answer.line >= 0) {
        exact = answer.exact;
    }
    return answer.line;
}

int CElfStabsReader::LineAtByWalk(uint32_t address, QString& file, int& exact) const
{
    const uint32_t wanted = address;
    bool modeC = false;
    uint32_t base = 0, previousEnd = 0;
    int previousLine = 0;
    const std::vector<StabEntry>& stabs = Stabs();
    for (size_t k = 0; k < stabs.size(); ++k) {
        const StabEntry& e = stabs[k];
        if (e.n_type == StabType::kSol) {
            base = e.n_value;
            file = e.string;
            previousEnd = base;
            modeC = true;
        } else if (e.n_type == StabType::kSo) {
            file = e.string;
            modeC = false;
        } else if (e.n_type == StabType::kSline && modeC) {
            const uint32_t f = base + e.n_value;
            if (previousEnd < wanted && wanted < f) {
                exact = 0;
                return previousLine;
            }
            if (wanted == f) {
                // Of adjacent line entries with the same value, the last one names the line.
                size_t last = k;
                while (last + 1 < stabs.size() && stabs[last + 1].n_type == StabType::kSline &&
                       stabs[last + 1].n_value == e.n_value) {
                    ++last;
                }
                exact = 1;
                return static_cast<int>(stabs[last].n_desc);
            }
            previousEnd = f;
            previousLine = static_cast<int>(e.n_desc);
        } else if (e.n_type == StabType::kSline && wanted == e.n_value) {
            // Assembler lines match only at their own address; an address between two of them is
            // not attributed to either.
            exact = 1;
            return static_cast<int>(e.n_desc);
        }
    }
    return -1;
}
