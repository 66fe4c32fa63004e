#pragma once

// The stab queries as plain walks over the table, entry by entry, as the rules state them: the
// reference the ELF/stabs reader's linked and indexed answers are checked against (tests/,
// fuzz/). Test support only, never linked into a program.

#include "debuginfo/CSymbolLookup.h"
#include "debuginfo/LineEntry.h"
#include "debuginfo/StabEntry.h"

#include <cstdint>
#include <vector>

class CNaiveStabs {
public:
    CNaiveStabs(const ElfStabsTables& tables, std::vector<uint8_t> image, int codeTop);

    int64_t LineAddress(int i) const;
    int LineLanguage(int i) const;
    int64_t NextLineAddress(int i) const;
    void FunctionName(int i, QString& name) const;
    int32_t FunctionOffset(int i, int64_t address) const;
    int LineAt(uint32_t address, QString& file, int& exact) const;
    SymbolInfo LookUp(const QString& name, int programCounter, int stackPointer) const;

    // The style-1 line table: every line entry's instructions, one walk per query.
    std::vector<LineEntry> BuildLineTable() const;

private:
    int CodeByte(int64_t address) const;
    bool IsType(int i, uint32_t type) const;

    const ElfStabsTables& m_tables;
    const std::vector<StabEntry>& m_stabs;
    std::vector<uint8_t> m_image;
    int m_codeTop;
};
