/*
 * Reads linker records from a stream into two tables, functions and C lines, and looks up
 * functions by address or name. Read filters and splits each line, gathers function starts and
 * ends in separate maps, and joins them only when the input is used up, so the two records may
 * come in either order. The final sort by address is what the binary search in FunctionAt relies
 * on. Each Read replaces the earlier contents, so pointers obtained before it must not be used
 * afterwards.
 */
#include "exec/SimCdbIndex.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <tuple>

namespace Sim {

namespace {

bool ParseHex16(const std::string& text, uint16_t& value)
{
    // Four digits at most keep the result within 16 bits. On failure value is left unchanged.
    if (text.empty() || text.size() > 4) {
        return false;
    }
    unsigned result = 0;
    for (char c : text) {
        const int digit = (c >= '0' && c <= '9')   ? c - '0'
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
        if (digit < 0) {
            return false;
        }
        result = result * 16 + unsigned(digit);
    }
    value = uint16_t(result);
    return true;
}

bool ParseDecimal(const std::string& text, unsigned& value)
{
    // Nine digits at most (999,999,999) fit a 32-bit unsigned, so stoul cannot throw for range.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    value = unsigned(std::stoul(text));
    return true;
}

// Empty fields are kept and there is always at least one part, so parts[0] exists even for an
// empty text. "C$main.c$12$0$1" gives five parts.
std::vector<std::string> SplitDollars(const std::string& text)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find('$', from)) != std::string::npos; from = at + 1) {
        parts.push_back(text.substr(from, at - from));
    }
    parts.push_back(text.substr(from));
    return parts;
}

// The next line without its line feed, in bounded memory: of a longer line only the first
// kMaxLineLength + 1 characters are kept, which marks it as too long. False at the end.
bool ReadBoundedLine(std::istream& in, std::string& line)
{
    line.clear();
    for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
        if (c == '\n') {
            return true;
        }
        // The rest of a long line is still consumed, so the next call starts on a new line: 5000
        // characters are stored as 4097, which Read rejects.
        if (line.size() <= CCdbIndex::kMaxLineLength) {
            line += char(c);
        }
    }
    // A last line without a line feed still counts as a line.
    return !line.empty();
}

}  // namespace

void CCdbIndex::Read(std::istream& in)
{
    m_functions.clear();
    m_lines.clear();
    std::map<std::string, uint16_t> starts, ends;
    std::string line;
    while (ReadBoundedLine(in, line)) {
        if (line.size() > kMaxLineLength) {
            continue;
        }
        // A trailing carriage return or space would make the hexadecimal address unreadable.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        const size_t colon = line.rfind(':');
        uint16_t address = 0;
        // The address follows the last colon, so a colon inside a file name does no harm. If the
        // only colon is that of "L:", its index 1 is below 2 and the record is skipped.
        if (line.rfind("L:", 0) != 0 || colon < 2 || !ParseHex16(line.substr(colon + 1), address)) {
            continue;
        }
        const std::vector<std::string> parts = SplitDollars(line.substr(2, colon - 2));
        const std::string& kind = parts[0];
        unsigned number = 0;
        if (kind == "C" && parts.size() == 5 && !parts[1].empty() &&
            ParseDecimal(parts[2], number)) {
            m_lines.push_back(CCdbLine{parts[1], number, address});
            continue;
        }
        // Function records carry the level and block "0$0"; data symbols "0_0$0".
        if (parts.size() != 4 || parts[2] != "0" || parts[3] != "0" || parts[1].empty()) {
            continue;
        }
        if (kind == "G" || kind == "XG") {
            (kind == "G" ? starts : ends)[parts[1]] = address;
        } else if (kind.size() > 1 && kind[0] == 'F') {
            // "Fmain$delay$0$0" is stored as "main.delay". The "XF" record builds the same key,
            // which is how the two ends meet below.
            starts[kind.substr(1) + "." + parts[1]] = address;
        } else if (kind.size() > 2 && kind.rfind("XF", 0) == 0) {
            ends[kind.substr(2) + "." + parts[1]] = address;
        }
    }
    // A function is listed only if both addresses were seen and are in order. When a name's record
    // is repeated, the later address replaces the earlier one.
    for (const auto& [name, first] : starts) {
        const auto end = ends.find(name);
        if (end != ends.end() && end->second >= first) {
            m_functions.push_back(CCdbFunction{name, first, end->second});
        }
    }
    std::sort(m_functions.begin(), m_functions.end(),
              [](const CCdbFunction& a, const CCdbFunction& b) { return a.first < b.first; });
    std::sort(m_lines.begin(), m_lines.end(), [](const CCdbLine& a, const CCdbLine& b) {
        return std::tie(a.address, a.file, a.line) < std::tie(b.address, b.file, b.line);
    });
}

bool CCdbIndex::ReadFile(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    Read(in);
    // Reaching the end sets the fail state too, so only bad() tells a read error. The tables then
    // still hold what was read before it.
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

const CCdbFunction* CCdbIndex::FunctionAt(uint16_t address) const
{
    // Finds the first function starting above the address, so the candidate is the one before it.
    // With functions at 0x0100-0x0120 and 0x0200-0x0240, address 0x0150 picks the first and fails
    // the check against its last address.
    auto after = std::upper_bound(
        m_functions.begin(), m_functions.end(), address,
        [](uint16_t a, const CCdbFunction& f) { return a < f.first; });
    if (after == m_functions.begin()) {
        return nullptr;
    }
    const CCdbFunction& f = *(after - 1);
    return address <= f.last ? &f : nullptr;
}

std::optional<uint16_t> CCdbIndex::EntryOf(const std::string& name) const
{
    for (const CCdbFunction& f : m_functions) {
        // Both "main" and "_main" find the function listed as "main". If several match, the one at
        // the lowest address wins.
        if (f.name == name || "_" + f.name == name) {
            return f.first;
        }
    }
    return std::nullopt;
}

}  // namespace Sim
