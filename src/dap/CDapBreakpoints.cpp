/*
 * Keeps the client's breakpoints in one flat list, m_set, beside a table of ids that outlives
 * them: Replace drops and adds entries, while IdFor still finds the id of a key set earlier. At
 * and OfKind return pointers into that list, so a later Replace leaves them dangling.
 */
#include "dap/CDapBreakpoints.h"

#include <algorithm>

int CDapBreakpoints::IdFor(DapBreakpoint::Kind kind, const QString& key)
{
    // A new key is inserted with the value 0, which can mean "no id yet" because m_nextId starts
    // at 1.
    int& id = m_ids[{kind, key}];
    if (id == 0) {
        id = m_nextId++;
    }
    return id;
}

void CDapBreakpoints::Replace(DapBreakpoint::Kind kind, const QString& path,
                              std::vector<DapBreakpoint> set)
{
    const auto replaced = [&](const DapBreakpoint& b) {
        return b.kind == kind && (kind != DapBreakpoint::Source || b.path == path);
    };
    // The counts are carried over before the erase below, while the old entries can still be read.
    for (DapBreakpoint& fresh : set) {
        for (const DapBreakpoint& old : m_set) {
            if (replaced(old) && old.id == fresh.id && old.hitCondition == fresh.hitCondition) {
                fresh.hits = old.hits;
            }
        }
    }
    m_set.erase(std::remove_if(m_set.begin(), m_set.end(), replaced), m_set.end());
    m_set.insert(m_set.end(), set.begin(), set.end());
}

std::vector<DapBreakpoint*> CDapBreakpoints::At(int address)
{
    std::vector<DapBreakpoint*> found;
    for (DapBreakpoint& b : m_set) {
        if (b.kind != DapBreakpoint::Data && b.address == address) {
            found.push_back(&b);
        }
    }
    return found;
}

std::vector<int> CDapBreakpoints::OwnAddresses() const
{
    std::vector<int> addresses;
    for (const DapBreakpoint& b : m_set) {
        if ((b.kind == DapBreakpoint::Function || b.kind == DapBreakpoint::Instruction) &&
            b.address >= 0 &&
            std::find(addresses.begin(), addresses.end(), b.address) == addresses.end()) {
            addresses.push_back(b.address);
        }
    }
    return addresses;
}

std::vector<const DapBreakpoint*> CDapBreakpoints::OfKind(DapBreakpoint::Kind kind) const
{
    std::vector<const DapBreakpoint*> found;
    for (const DapBreakpoint& b : m_set) {
        if (b.kind == kind) {
            found.push_back(&b);
        }
    }
    return found;
}
