#pragma once

#include "debuginfo/CStabLineIndex.h"
#include "debuginfo/CSymbolLookup.h"
#include "debuginfo/IDebugReader.h"
#include "debuginfo/StabEntry.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CLineTable;

// Reader of the Classic toolchain's debug file, <project directory><project name>.exe: an ELF
// file with stabs (see ElfStabsFile.h). It keeps the stab table and the named ELF symbols, and
// answers the line-table builder and the watches' symbol lookup.
//
// How the toolchain lays the stabs out, as far as the queries rely on it:
// - a C function is N_FUN "name:F..." at its start, then N_SOL "file.c" at the same address,
//   its N_SLINE entries with addresses relative to that start, and N_RBRAC with its length;
// - an assembler module is N_SO "file.asm" followed by N_SLINE entries with absolute addresses.
//
// Queries are answered from links between entries computed at load (the nearest function,
// block end or source file before an entry, the next line after it) and, for StabLineAt, from a
// table over the code space; each gives what a walk over the stab table in order gives.
//
// Threads: loading and the line queries on the user-interface thread; LookUpSymbol also on the
// sequencer worker, which runs only between loads.
class CElfStabsReader : public IDebugReader, public ISymbolSource {
public:
    // The stack pointer of the target's last stop, for parameters (N_PSYM); must be safe to call
    // from the sequencer worker.
    using StackPointer = std::function<int()>;

    explicit CElfStabsReader(StackPointer stackPointer = {});
    void SetStackPointer(StackPointer stackPointer) { m_stackPointer = std::move(stackPointer); }

    // ---- IDebugReader ----
    void Clear() override;
    // ElfStabsLoad of the project's file.
    int Load(const DebugProject& project) override;
    void BuildLineTable(CLineTable& table) override;

    // Replaces the tables with those of the file: 1, or -1 (tables emptied, nothing shown) when
    // it cannot be opened.
    int ElfStabsLoad(const QString& path);
    // Replaces the tables with these.
    void SetTables(ElfStabsTables tables);

    const std::vector<StabEntry>& Stabs() const { return m_tables.stabs; }
    const std::vector<ElfSymbol>& Symbols() const { return m_tables.symbols; }

    // ---- line queries; i is an entry index ----
    // Code address of line entry i: for a C line the nearest function's start (entry 0's value
    // when there is none) plus its value, else its value. -1 when i is no N_SLINE.
    int64_t StabLineAddress(int i) const;
    // 1 C, 2 assembler, -1 when i is no N_SLINE or no source file follows its function.
    int StabLineLanguage(int i) const;
    // End of line i's code: from the next line entry that a function or block end precedes, else
    // the end of the code reached by instruction lengths from StabLineAddress(i).
    int64_t StabNextLineAddress(int i, const CLineTable& code) const;
    // The first part: nothing when the code image decides.
    std::optional<int64_t> StabNextLineFromTable(int i) const;
    // Name of line i's function, up to the ':' of its N_FUN; empty when the nearest N_FUN or
    // N_RBRAC before it is a block end, or i is no N_SLINE.
    void StabFunctionName(int i, QString& name) const;
    // Value of entry i + address - StabLineAddress(i) (the offset from the function's start for
    // a C line), in 32 bits.
    int32_t StabFunctionOffset(int i, int64_t address) const;
    // The source line at a code address: exact (1) at the address of a line entry, else (0) the
    // line whose code holds it; -1 when none does. `file` is the source file in force where the
    // walk stopped (unchanged before the first).
    int StabLineAt(uint32_t address, QString& file, int& exact) const;

    // ---- watches ----
    // The first stab of that name (its string up to ' ', ':', '(' or ')'): a global (N_GSYM;
    // one with n_desc 0 ends the lookup), or a register variable or parameter in scope (N_RSYM,
    // N_PSYM; in scope: after an N_FUN with no N_RBRAC between, and the program counter from the
    // function's start to that start plus the length of its block, both ends included). Then,
    // for a program without C lines, the first ELF symbol of that name, as a byte of data.
    SymbolInfo LookUpSymbol(const QString& name, int programCounter) const override;

private:
    bool IsLine(int i) const;
    // The walk itself, for addresses outside the code space.
    int LineAtByWalk(uint32_t address, QString& file, int& exact) const;
    bool InScope(int symbol, int programCounter) const;

    StackPointer m_stackPointer;
    ElfStabsTables m_tables;
    CStabLinks m_links;
    CStabLineIndex m_lineIndex;
    bool m_hasCLine = false;  // some line entry is a C line
};
