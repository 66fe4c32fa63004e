/*
 * Answers address, line, function and symbol questions by walking the stab table afresh on each
 * call, with no index or cache. Queries about a line entry take its index and walk backwards or
 * forwards from there to the function, block-end and source entries that give it meaning.
 * BuildLineTable ties them together: for a line entry it gets a start, a language and an end, then
 * steps through the image instruction by instruction and emits a row for each. The tables are held
 * by reference and must outlive the object; the image is its own.
 */
#include "support/debuginfo/NaiveStabs.h"

#include "debuginfo/OpcodeTable.h"

#include <climits>

CNaiveStabs::CNaiveStabs(const ElfStabsTables& tables, std::vector<uint8_t> image, int codeTop)
    : m_tables(tables),
      m_stabs(tables.stabs),
      m_image(std::move(image)),
      m_codeTop(codeTop)
{}

// Gives -1 where there is no code. The top is inclusive: with m_codeTop 0x10 and a 32-byte image,
// 0x10 yields a byte and 0x11 yields -1.
int CNaiveStabs::CodeByte(int64_t address) const
{
    if (address < 0 || address > m_codeTop || address >= static_cast<int64_t>(m_image.size())) {
        return -1;
    }
    return m_image[static_cast<size_t>(address)];
}

// An index out of range is simply no match, so callers may pass -1. The sign test must come before
// the cast, which would turn a negative index into a huge one.
bool CNaiveStabs::IsType(int i, uint32_t type) const
{
    return i >= 0 && static_cast<size_t>(i) < m_stabs.size() && m_stabs[i].n_type == type;
}

// Yields 1 when a kSol entry decides, 2 for kSo, and -1 for neither or for an entry that is no
// line. A kSo met walking back, before any kFun, settles it at once.
int CNaiveStabs::LineLanguage(int i) const
{
    if (!IsType(i, StabType::kSline)) {
        return -1;
    }
    int function = -1;
    for (int k = i - 1; k >= 0; --k) {
        if (IsType(k, StabType::kSo)) {
            return 2;
        }
        if (IsType(k, StabType::kFun)) {
            function = k;
            break;
        }
    }
    // Starts just after the function, or at entry 0 if none was found, and may run past i itself:
    // for kFun, kSline, kSol the line gets 1.
    for (int k = function + 1; static_cast<size_t>(k) < m_stabs.size(); ++k) {
        if (IsType(k, StabType::kSol)) {
            return 1;
        }
        if (IsType(k, StabType::kSo)) {
            return 2;
        }
    }
    return -1;
}

// Language 1 stores offsets from the function, other lines store the address itself. The sum wraps
// in 32 bits, and the 64-bit return type keeps -1 distinct from every real address.
int64_t CNaiveStabs::LineAddress(int i) const
{
    if (!IsType(i, StabType::kSline)) {
        return -1;
    }
    // Entry 0 gives the base when no function precedes the line; it exists, because IsType has
    // just found entry i.
    uint32_t base = m_stabs[0].n_value;
    for (int k = i - 1; k >= 0; --k) {
        if (IsType(k, StabType::kFun)) {
            base = m_stabs[k].n_value;
            break;
        }
    }
    if (LineLanguage(i) == 1) {
        return static_cast<uint32_t>(base + m_stabs[i].n_value);
    }
    return m_stabs[i].n_value;
}

// Places the next line entry by what stands nearest before it: after a kFun its value is an offset
// (0x100 + 0x20 gives 0x120), after a kRbrac it is taken as it is. A line entry with neither
// before it is passed over for the one after.
int64_t CNaiveStabs::NextLineAddress(int i) const
{
    for (int j = i + 1; static_cast<size_t>(j) < m_stabs.size(); ++j) {
        if (!IsType(j, StabType::kSline)) {
            continue;
        }
        for (int k = j - 1; k >= 0; --k) {
            if (IsType(k, StabType::kFun)) {
                return static_cast<uint32_t>(m_stabs[k].n_value + m_stabs[j].n_value);
            }
            if (IsType(k, StabType::kRbrac)) {
                return m_stabs[j].n_value;
            }
        }
    }
    // With no later line to bound it, the line runs on to the first address without a code byte.
    // The result can lie beyond the top by part of an instruction.
    int64_t address = LineAddress(i);
    while (address >= 0 && address <= m_codeTop && CodeByte(address) >= 0) {
        address += InstructionLength(static_cast<uint8_t>(CodeByte(address)));
    }
    return address;
}

void CNaiveStabs::FunctionName(int i, QString& name) const
{
    name.clear();
    if (!IsType(i, StabType::kSline)) {
        return;
    }
    // A block end met first means the line lies outside a function, and the name stays empty.
    // Otherwise the text up to the first colon is the name: "main:F1" gives "main".
    for (int k = i - 1; k >= 0; --k) {
        if (IsType(k, StabType::kRbrac)) {
            return;
        }
        if (IsType(k, StabType::kFun)) {
            const QString& text = m_stabs[k].string;
            const qsizetype colon = text.indexOf(u':');
            name = colon < 0 ? text : text.left(colon);
            return;
        }
    }
}

// Adds the distance from the line's start to its stored value: value 0x20, start 0x120 and address
// 0x123 give 0x23. The index is not checked here, so it must be that of a line entry.
int32_t CNaiveStabs::FunctionOffset(int i, int64_t address) const
{
    return static_cast<int32_t>(m_stabs[i].n_value + static_cast<uint32_t>(address) -
                                static_cast<uint32_t>(LineAddress(i)));
}

int CNaiveStabs::LineAt(uint32_t address, QString& file, int& exact) const
{
    bool modeC = false;
    uint32_t base = 0, previousEnd = 0;
    int previousLine = 0;
    for (size_t k = 0; k < m_stabs.size(); ++k) {
        const StabEntry& e = m_stabs[k];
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
            if (previousEnd < address && address < f) {
                exact = 0;
                return previousLine;
            }
            if (address == f) {
                // When neighbouring line entries share one offset, the last of the run supplies
                // the line number.
                size_t last = k;
                while (last + 1 < m_stabs.size() && m_stabs[last + 1].n_type == StabType::kSline &&
                       m_stabs[last + 1].n_value == e.n_value) {
                    ++last;
                }
                exact = 1;
                return static_cast<int>(m_stabs[last].n_desc);
            }
            previousEnd = f;
            previousLine = static_cast<int>(e.n_desc);
        } else if (e.n_type == StabType::kSline && address == e.n_value) {
            exact = 1;
            return static_cast<int>(e.n_desc);
        }
    }
    return -1;
}

// The first usable entry in table order wins. An empty SymbolInfo means not found.
SymbolInfo CNaiveStabs::LookUp(const QString& name, int programCounter, int stackPointer) const
{
    for (size_t k = 0; k < m_stabs.size(); ++k) {
        const StabEntry& e = m_stabs[k];
        qsizetype end = 0;
        while (end < e.string.size() && !QStringLiteral(" :()").contains(e.string[end])) {
            ++end;
        }
        if (e.string.left(end) != name) {
            continue;
        }
        if (e.n_type == StabType::kGsym) {
            // A zero n_desc ends the whole search rather than moving on. Otherwise its decimal
            // digits are split: 21 becomes 2 and 1.
            if (e.n_desc == 0) {
                return {};
            }
            return {int(e.n_desc / 10), int(e.n_desc % 10), int(e.n_value),
                    SymbolInfo::kPlainTyped};
        }
        if (e.n_type != StabType::kRsym && e.n_type != StabType::kPsym) {
            continue;
        }
        int function = -1;
        for (int b = static_cast<int>(k) - 1; b >= 0; --b) {
            if (IsType(b, StabType::kRbrac)) {
                break;
            }
            if (IsType(b, StabType::kFun)) {
                function = b;
                break;
            }
        }
        if (function < 0) {
            continue;
        }
        int blockEnd = -1;
        for (size_t f = function + 1; f < m_stabs.size() && blockEnd < 0; ++f) {
            if (IsType(static_cast<int>(f), StabType::kRbrac)) {
                blockEnd = static_cast<int>(f);
            }
        }
        if (blockEnd < 0) {
            continue;
        }
        // The value of the closing kRbrac is relative to the function, and both ends count: start
        // 0x100 and value 0x40 admit program counters 0x100 to 0x140.
        const int64_t start = m_stabs[function].n_value;
        if (programCounter < start || programCounter > start + m_stabs[blockEnd].n_value) {
            continue;
        }
        // A kPsym value is an offset from the stack pointer, added unsigned so that a negative one
        // wraps: 0x20 + 0xFFFFFFFE gives 0x1E.
        const int address =
            e.n_type == StabType::kRsym ? int(e.n_value) : int(uint32_t(stackPointer) + e.n_value);
        return {int(e.n_other), 1, address, SymbolInfo::kPlainTyped};
    }
    // The ELF symbols are a fallback only for tables without a single language 1 line.
    for (int i = 0; static_cast<size_t>(i) < m_stabs.size(); ++i) {
        if (LineLanguage(i) == 1) {
            return {};
        }
    }
    for (const ElfSymbol& s : m_tables.symbols) {
        if (s.name == name) {
            return {1, 1, int(s.st_value), SymbolInfo::kPlainTyped};
        }
    }
    return {};
}

std::vector<LineEntry> CNaiveStabs::BuildLineTable() const
{
    std::vector<LineEntry> entries;
    for (int i = 0; static_cast<size_t>(i) < m_stabs.size(); ++i) {
        if (!IsType(i, StabType::kSline)) {
            continue;
        }
        const int64_t start = LineAddress(i);
        const int lang = LineLanguage(i);
        const int op = CodeByte(start);
        if (op < 0) {
            continue;
        }
        int64_t end = 0;
        // A language 2 line covers exactly one instruction. Other lines reach to the next line's
        // address, capped so that it fits the 32-bit next_address.
        if (lang == 2) {
            end = start + InstructionLength(static_cast<uint8_t>(op));
        } else if (op == 0x22) {
            end = start + 1;
        } else {
            end = std::min<int64_t>(NextLineAddress(i), INT_MAX);
        }
        QString function;
        FunctionName(i, function);
        for (int64_t address = start; address < end;) {
            const int code = CodeByte(address);
            if (code < 0) {
                break;
            }
            LineEntry entry;
            entry.sequence = static_cast<int32_t>(entries.size());
            entry.sourceIndex = i;
            entry.address = static_cast<int32_t>(address);
            entry.line = LineAt(static_cast<uint32_t>(address), entry.filename, entry.exact);
            entry.lang = lang;
            entry.next_address = static_cast<int32_t>(end);
            entry.functionOffset = FunctionOffset(i, address);
            entry.functionName = function;
            entries.push_back(entry);
            // These opcodes end the line's run even short of its end; their own row has already
            // been added.
            if (code == 0x22 || code == 0x32) {
                break;
            }
            address += InstructionLength(static_cast<uint8_t>(code));
        }
    }
    return entries;
}
