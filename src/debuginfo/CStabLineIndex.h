#pragma once

#include "debuginfo/StabEntry.h"

#include <cstdint>
#include <vector>

// For every entry of a stab table, the entries that the line queries would reach by walking
// back or forth from it; -1 where a walk finds none. Computed in one pass each way.
class CStabLinks {
public:
    void Build(const std::vector<StabEntry>& stabs);
    void Clear() { *this = {}; }

    // Nearest entry before i of the types: N_FUN; N_FUN or N_RBRAC; N_FUN or N_SO.
    int PreviousFunction(int i) const { return m_prevFun[i]; }
    int PreviousFunctionOrBlockEnd(int i) const { return m_prevFunOrRbrac[i]; }
    int PreviousFunctionOrSource(int i) const { return m_prevFunOrSo[i]; }
    // First entry at or after i (0 <= i <= size) of the types: N_SLINE; N_SOL or N_SO; N_RBRAC.
    int NextLine(int i) const { return m_nextSline[i]; }
    int NextSourceFile(int i) const { return m_nextSolOrSo[i]; }
    int NextBlockEnd(int i) const { return m_nextRbrac[i]; }
    // The first N_FUN or N_RBRAC of the table.
    int FirstFunctionOrBlockEnd() const { return m_firstFunOrRbrac; }

private:
    std::vector<int32_t> m_prevFun;
    std::vector<int32_t> m_prevFunOrRbrac;
    std::vector<int32_t> m_prevFunOrSo;
    std::vector<int32_t> m_nextSline;
    std::vector<int32_t> m_nextSolOrSo;
    std::vector<int32_t> m_nextRbrac;
    int m_firstFunOrRbrac = -1;
};

// What StabLineAt answers for each address of the 64 KiB code space, computed in one walk over
// the table: the walk for one address ends at the first entry that claims it, so each entry
// claims, among the addresses no earlier entry claimed, those it would answer for.
class CStabLineIndex {
public:
    static constexpr int64_t kAddresses = 0x10000;

    void Build(const std::vector<StabEntry>& stabs);
    void Clear() { *this = {}; }

    struct Answer {
        int32_t line = -1;       // -1 when no entry claims the address
        int32_t fileEntry = -1;  // entry whose string is the file; -1 leaves the file unchanged
        int32_t exact = 0;
    };
    // For 0 <= address < kAddresses.
    Answer At(int64_t address) const;

private:
    void Claim(int64_t first, int64_t last, const Answer& answer);
    int64_t NextFree(int64_t address);

    std::vector<Answer> m_answers;    // up to the highest address claimed
    std::vector<int32_t> m_nextFree;  // while building: the next address not claimed yet
    int32_t m_finalFile = -1;         // the file in force after the whole table
};
