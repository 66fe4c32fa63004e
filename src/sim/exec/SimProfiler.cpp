/*
 * Follows the core's calls, returns and arrivals with a stack of open frames and books the elapsed
 * cycles on whichever frame is on top. Each frame points to a function, which gathers totals, and
 * to a node in a tree of call paths, which gathers the cycles for the folded output. Events must
 * come in order of rising cycle counts, and Finish must run before the results are read, because
 * inclusive time is added when a frame closes.
 */
#include "exec/SimProfiler.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace Sim {

// Node 0 exists from the start as the parent of the outermost frame. That frame has sp -1, below
// every real stack pointer, so no return can match it.
CProfiler::CProfiler(const CCdbIndex& cdb, uint16_t startPc, uint64_t cycles)
    : m_cdb(cdb), m_marks(0x10000, 0), m_nodes(1), m_charged(cycles)
{
    for (const CCdbFunction& f : cdb.Functions()) {
        m_marks[f.first] = 1;
    }
    Open(FunctionFor(startPc), 0, -1, cycles);
}

int CProfiler::FunctionFor(uint16_t address)
{
    const CCdbFunction* named = m_cdb.FunctionAt(address);
    // A named function is keyed by its first address, so each address resolved to it shares one
    // entry; an unnamed target is keyed by itself.
    const uint32_t key = named ? named->first : address;
    const auto found = m_functionIds.find(key);
    if (found != m_functionIds.end()) {
        return found->second;
    }
    CFunction function;
    if (named) {
        function.stats.name = named->name;
    } else {
        char text[8];
        std::snprintf(text, sizeof text, "@%04x", address);
        function.stats.name = text;
    }
    m_functions.push_back(std::move(function));
    const int id = int(m_functions.size() - 1);
    m_functionIds.emplace(key, id);
    return id;
}

int CProfiler::NodeFor(int parentNode, int function)
{
    const auto found = m_nodes[size_t(parentNode)].children.find(function);
    if (found != m_nodes[size_t(parentNode)].children.end()) {
        return found->second;
    }
    CNode node;
    node.function = function;
    node.parent = parentNode;
    // Growing the vector may move the nodes, so the parent is looked up again by index below
    // instead of through a kept reference.
    m_nodes.push_back(std::move(node));
    const int id = int(m_nodes.size() - 1);
    m_nodes[size_t(parentNode)].children.emplace(function, id);
    return id;
}

// Books the cycles since the last charge on the top frame. It must run before the stack changes,
// or the time would go to the wrong function.
void CProfiler::Charge(uint64_t cycles)
{
    const CFrame& top = m_stack.back();
    const uint64_t spent = cycles - m_charged;
    m_nodes[size_t(top.node)].self += spent;
    m_functions[size_t(top.function)].stats.exclusive += spent;
    m_charged = cycles;
}

void CProfiler::Open(int function, int parentNode, int sp, uint64_t cycles)
{
    CFunction& f = m_functions[size_t(function)];
    ++f.stats.calls;
    ++f.active;
    m_stack.push_back(CFrame{function, NodeFor(parentNode, function), sp, cycles});
}

void CProfiler::Close(uint64_t cycles)
{
    Charge(cycles);
    const CFrame frame = m_stack.back();
    m_stack.pop_back();
    CFunction& f = m_functions[size_t(frame.function)];
    // Only the outermost of several active frames adds inclusive time. If a function is entered at
    // 100, calls itself at 150, and the two frames close at 180 and 200, it gets 100 cycles, not
    // 130.
    if (--f.active == 0) {
        f.stats.inclusive += cycles - frame.enteredAt;
    }
}

void CProfiler::OnCall(uint16_t target, uint8_t sp, uint64_t cycles)
{
    // A frame at or above the new return address was left without a return (the stack
    // pointer was set back): it ends here, so the open frames stay within the stack's depth.
    while (m_stack.size() > 1 && m_stack.back().sp >= int(sp)) {
        Close(cycles);
    }
    Charge(cycles);
    Open(FunctionFor(target), m_stack.back().node, sp, cycles);
}

void CProfiler::OnReturn(uint8_t sp, uint64_t cycles)
{
    // With frames at 0x09, 0x0b and 0x0d, a return at 0x0b closes 0x0d and then 0x0b. A return at
    // 0x0f closes nothing.
    while (m_stack.size() > 1 && m_stack.back().sp > int(sp)) {
        Close(cycles);
    }
    if (m_stack.size() > 1 && m_stack.back().sp == int(sp)) {
        Close(cycles);
    }
}

void CProfiler::OnArrival(uint16_t pc, uint64_t cycles)
{
    const int function = FunctionFor(pc);
    // Copied, because Close removes the frame whose node and sp are needed afterwards.
    const CFrame top = m_stack.back();
    if (function == top.function) {
        return;  // a loop back to the entry of the running function
    }
    Close(cycles);
    // The new frame takes the old one's parent and sp: it appears beside the function it was
    // jumped from, not beneath it, and the return that would have closed the old frame closes this
    // one.
    Open(function, m_nodes[size_t(top.node)].parent, top.sp, cycles);
}

void CProfiler::Finish(uint64_t cycles)
{
    // Empties the stack including the outermost frame, so no further event may follow.
    while (!m_stack.empty()) {
        Close(cycles);
    }
}

std::vector<CProfiler::CFunctionStats> CProfiler::SortedStats() const
{
    std::vector<CFunctionStats> stats;
    for (const CFunction& f : m_functions) {
        stats.push_back(f.stats);
    }
    std::sort(stats.begin(), stats.end(), [](const CFunctionStats& a, const CFunctionStats& b) {
        // Equal cycle counts fall back to the name, which keeps the order repeatable.
        return a.inclusive != b.inclusive ? a.inclusive > b.inclusive : a.name < b.name;
    });
    return stats;
}

std::string CProfiler::FormatTable() const
{
    std::string out = "   inclusive    exclusive        calls  function\n";
    char line[160];
    for (const CFunctionStats& f : SortedStats()) {
        std::snprintf(line, sizeof line, "%12" PRIu64 " %12" PRIu64 " %12" PRIu64 "  %s\n",
                      f.inclusive, f.exclusive, f.calls, f.name.c_str());
        out += line;
    }
    return out;
}

std::string CProfiler::PathOf(int node) const
{
    std::vector<int> chain;
    // Walks up to, but not including, node 0, which stands for no function; the chain is then read
    // backwards to put the outermost name first.
    for (int at = node; at > 0; at = m_nodes[size_t(at)].parent) {
        chain.push_back(at);
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) {
            path += ';';
        }
        path += m_functions[size_t(m_nodes[size_t(*it)].function)].stats.name;
    }
    return path;
}

std::string CProfiler::FormatFolded() const
{
    std::vector<std::string> lines;
    for (size_t node = 1; node < m_nodes.size(); ++node) {
        if (m_nodes[node].self != 0) {
            lines.push_back(PathOf(int(node)) + " " + std::to_string(m_nodes[node].self) + "\n");
        }
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines) {
        out += line;
    }
    return out;
}

}  // namespace Sim
