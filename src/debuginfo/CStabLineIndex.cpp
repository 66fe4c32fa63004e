/*
 * Precomputes two things from a stab table: for each entry, its nearest neighbours of certain
 * types, and for each code address, its line and file. An address belongs to the first entry that
 * claims it, as in a walk from the start of the table. Build passes ranges to Claim, which fills
 * the free addresses and uses NextFree to jump over taken ones; At then only reads the result.
 */
#include "debuginfo/CStabLineIndex.h"

#include <algorithm>

namespace {

bool IsFunOrRbrac(uint32_t type)
{
    return type == StabType::kFun || type == StabType::kRbrac;
}

}  // namespace

void CStabLinks::Build(const std::vector<StabEntry>& stabs)
{
    const size_t n = stabs.size();
    m_prevFun.assign(n, -1);
    m_prevFunOrRbrac.assign(n, -1);
    m_prevFunOrSo.assign(n, -1);
    int32_t fun = -1, funOrRbrac = -1, funOrSo = -1;
    m_firstFunOrRbrac = -1;
    for (size_t i = 0; i < n; ++i) {
        // Stored before entry i updates the trackers, so an entry never counts as its own
        // predecessor.
        m_prevFun[i] = fun;
        m_prevFunOrRbrac[i] = funOrRbrac;
        m_prevFunOrSo[i] = funOrSo;
        const uint32_t type = stabs[i].n_type;
        const auto index = static_cast<int32_t>(i);
        if (type == StabType::kFun) {
            fun = index;
        }
        if (IsFunOrRbrac(type)) {
            funOrRbrac = index;
            if (m_firstFunOrRbrac < 0) {
                m_firstFunOrRbrac = index;
            }
        }
        if (type == StabType::kFun || type == StabType::kSo) {
            funOrSo = index;
        }
    }
    // The extra slot n holds -1, so the backward pass can read i + 1 without a bounds check and a
    // query at i = n finds nothing.
    m_nextSline.assign(n + 1, -1);
    m_nextSolOrSo.assign(n + 1, -1);
    m_nextRbrac.assign(n + 1, -1);
    for (size_t i = n; i-- > 0;) {
        const uint32_t type = stabs[i].n_type;
        const auto index = static_cast<int32_t>(i);
        m_nextSline[i] = type == StabType::kSline ? index : m_nextSline[i + 1];
        m_nextSolOrSo[i] =
            type == StabType::kSol || type == StabType::kSo ? index : m_nextSolOrSo[i + 1];
        m_nextRbrac[i] = type == StabType::kRbrac ? index : m_nextRbrac[i + 1];
    }
}

void CStabLineIndex::Build(const std::vector<StabEntry>& stabs)
{
    m_answers.clear();
    // A slot that points to itself is free. The list stays one slot longer than m_answers, so a
    // search always has a free slot to end on.
    m_nextFree.assign(1, 0);
    // The last of the line entries right after each one that share its value.
    std::vector<int32_t> lastOfRun(stabs.size());
    for (size_t k = stabs.size(); k-- > 0;) {
        const bool sameNext = k + 1 < stabs.size() && stabs[k + 1].n_type == StabType::kSline &&
                              stabs[k + 1].n_value == stabs[k].n_value;
        lastOfRun[k] = sameNext ? lastOfRun[k + 1] : static_cast<int32_t>(k);
    }

    bool modeC = false;
    uint32_t base = 0, previousEnd = 0;
    int32_t previousLine = 0, file = -1;
    for (size_t k = 0; k < stabs.size(); ++k) {
        const StabEntry& e = stabs[k];
        if (e.n_type == StabType::kSol) {
            base = e.n_value;
            file = static_cast<int32_t>(k);
            previousEnd = base;
            modeC = true;
        } else if (e.n_type == StabType::kSo) {
            file = static_cast<int32_t>(k);
            modeC = false;
        } else if (e.n_type == StabType::kSline && modeC) {
            const uint32_t f = base + e.n_value;
            // Addresses strictly between the previous line's start and this one's.
            Claim(int64_t{previousEnd} + 1, int64_t{f} - 1, {previousLine, file, 0});
            // When neighbouring entries share this address, the first one claims it, so it must
            // already carry the line of the last.
            const auto last = static_cast<int32_t>(stabs[lastOfRun[k]].n_desc);
            Claim(f, f, {last, file, 1});
            previousEnd = f;
            previousLine = static_cast<int32_t>(e.n_desc);
        } else if (e.n_type == StabType::kSline) {
            Claim(e.n_value, e.n_value, {static_cast<int32_t>(e.n_desc), file, 1});
        }
    }
    m_finalFile = file;
    m_nextFree = {};
}

CStabLineIndex::Answer CStabLineIndex::At(int64_t address) const
{
    Answer answer;
    if (address < static_cast<int64_t>(m_answers.size())) {
        answer = m_answers[static_cast<size_t>(address)];
    }
    if (answer.line == -1) {
        answer.fileEntry = m_finalFile;  // unclaimed: the walk ran to the end of the table
    }
    return answer;
}

void CStabLineIndex::Claim(int64_t first, int64_t last, const Answer& answer)
{
    // The clamp to 0xFFFF also bounds the table's growth. An empty gap arrives with first above
    // last, and f = 0 gives a last of -1; both claim nothing.
    last = std::min(last, kAddresses - 1);
    if (first < 0 || first > last) {
        return;
    }
    // The table grows to the highest address claimed; the addresses above it claim nothing.
    const auto size = static_cast<size_t>(last) + 1;
    if (size > m_answers.size()) {
        const size_t old = m_answers.size();
        m_answers.resize(size);
        m_nextFree.resize(size + 1);
        for (size_t a = old + 1; a <= size; ++a) {
            m_nextFree[a] = static_cast<int32_t>(a);
        }
    }
    for (int64_t a = NextFree(first); a <= last; a = NextFree(a + 1)) {
        m_answers[static_cast<size_t>(a)] = answer;
        m_nextFree[static_cast<size_t>(a)] = static_cast<int32_t>(a + 1);
    }
}

int64_t CStabLineIndex::NextFree(int64_t address)
{
    int64_t root = address;
    while (m_nextFree[static_cast<size_t>(root)] != root) {
        root = m_nextFree[static_cast<size_t>(root)];
    }
    // Points the slots passed on the way straight at the root, which shortens later searches: with
    // 3, 4 and 5 claimed, slot 3 changes from 4 to 6 and slot 4 from 5 to 6.
    while (m_nextFree[static_cast<size_t>(address)] != root) {
        const int64_t next = m_nextFree[static_cast<size_t>(address)];
        m_nextFree[static_cast<size_t>(address)] = static_cast<int32_t>(root);
        address = next;
    }
    return root;
}
