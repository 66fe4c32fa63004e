// The watches' symbol lookup of the ELF/stabs reader.
#include "debuginfo/CElfStabsReader.h"

namespace {

// A stab's name: its string up to the first ' ', ':', '(' or ')'.
QStringView NameOf(const QString& text)
{
    qsizetype end = 0;
    while (end < text.size() && text[end] != u' ' && text[end] != u':' && text[end] != u'(' &&
           text[end] != u')') {
        ++end;
    }
    return QStringView(text).left(end);
}

}  // namespace

// Whether the program counter lies in the block that the symbol belongs to. The nearest function
// or block-end stab before the symbol must be a function; a block end there means the symbol is in
// no open function.
bool CElfStabsReader::InScope(int symbol, int programCounter) const
{
    const int function = m_links.PreviousFunctionOrBlockEnd(symbol);
    if (function < 0 || Stabs()[static_cast<size_t>(function)].n_type != StabType::kFun) {
        return false;
    }
    const int blockEnd = m_links.NextBlockEnd(symbol);
    if (blockEnd < 0) {
        return false;
    }
    // A block end's value counts from the function's start: a function at 0x100 with a block end
    // of 0x20 covers 0x100 to 0x120, both included. The sum is 64-bit so that it can't wrap.
    const int64_t start = Stabs()[static_cast<size_t>(function)].n_value;
    const int64_t end = start + Stabs()[static_cast<size_t>(blockEnd)].n_value;
    return start <= programCounter && programCounter <= end;
}

// The first usable match in stab order wins. Registers and parameters out of scope are passed
// over, so the same name in another function can still match.
SymbolInfo CElfStabsReader::LookUpSymbol(const QString& name, int programCounter) const
{
    const std::vector<StabEntry>& stabs = Stabs();
    for (size_t k = 0; k < stabs.size(); ++k) {
        const StabEntry& e = stabs[k];
        const bool symbol = e.n_type == StabType::kGsym || e.n_type == StabType::kRsym ||
                            e.n_type == StabType::kPsym;
        if (!symbol || NameOf(e.string) != name) {
            continue;
        }
        const auto value = static_cast<int>(e.n_value);
        if (e.n_type == StabType::kGsym) {
            // A global without a description ends the search; later stabs of that name are not
            // tried.
            if (e.n_desc == 0) {
                return {};
            }
            // The description packs two decimal numbers: 21 gives 2 and 1.
            return {static_cast<int>(e.n_desc / 10), static_cast<int>(e.n_desc % 10), value,
                    SymbolInfo::kPlainTyped};
        }
        if (!InScope(static_cast<int>(k), programCounter)) {
            continue;
        }
        const int size = static_cast<int>(e.n_other);
        if (e.n_type == StabType::kRsym) {
            return {size, 1, value, SymbolInfo::kPlainTyped};
        }
        // The unsigned sum lets a negative offset wrap: 0x50 plus 0xFFFFFFFE gives 0x4E.
        const int stackPointer = m_stackPointer ? m_stackPointer() : 0;
        return {size, 1, static_cast<int>(static_cast<uint32_t>(stackPointer) + e.n_value),
                SymbolInfo::kPlainTyped};
    }
    // An assembler program's labels.
    if (!m_hasCLine) {
        for (const ElfSymbol& s : Symbols()) {
            if (s.name == name) {
                return {1, 1, static_cast<int>(s.st_value), SymbolInfo::kPlainTyped};
            }
        }
    }
    return {};
}
