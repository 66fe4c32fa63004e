/*
 * Turns the text forms used by the exec mode into values and the finished core back into text. The
 * parsers for dump items, run addresses and exit conditions share one strict hex reader, which
 * takes one to four digits and nothing else. Formatting only reads the core, so the same core
 * state and dump list give the same text.
 */
#include "exec/SimExecMode.h"

#include "exec/SimHexLoader.h"
#include "mcs51/Mcs51Sfr.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <sstream>

namespace Sim {

namespace {

bool ParseAddress(const std::string& text, uint16_t& value)
{
    // Four digits reach at most 0xFFFF, so the result fits 16 bits without an overflow test. On
    // failure value is left as it was.
    if (text.empty() || text.size() > 4) {
        return false;
    }
    unsigned result = 0;
    for (char c : text) {
        const bool digit = (c >= '0' && c <= '9');
        const bool lower = (c >= 'a' && c <= 'f');
        const bool upper = (c >= 'A' && c <= 'F');
        if (!digit && !lower && !upper) {
            return false;
        }
        result = result * 16 + unsigned(digit ? c - '0' : lower ? c - 'a' + 10 : c - 'A' + 10);
    }
    value = uint16_t(result);
    return true;
}

void AppendHex(std::string& out, uint8_t byte)
{
    static const char kDigits[] = "0123456789abcdef";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

}  // namespace

bool ParseDumpList(const std::string& list, std::vector<CDumpRange>& dumps, std::string& error)
{
    // An empty list yields no items and succeeds with dumps unchanged. Items accepted before a bad
    // one stay in dumps.
    std::istringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        if (item == "iram") {
            dumps.push_back(CDumpRange{});
            continue;
        }
        const std::string prefix = "xdata:";
        const size_t dash = item.find('-');
        CDumpRange range;
        range.xdata = true;
        // The order of the tests matters: the prefix has no dash, so once it matches, a dash found
        // lies behind it and neither substr can start past the end. For "xdata:0000-03FF" the dash
        // is at 10, giving "0000" from 6 and "03FF" from 11.
        if (item.rfind(prefix, 0) != 0 || dash == std::string::npos ||
            !ParseAddress(item.substr(prefix.size(), dash - prefix.size()), range.first) ||
            !ParseAddress(item.substr(dash + 1), range.last) || range.last < range.first) {
            error = "bad dump item \"" + item + "\" (expected iram or xdata:XXXX-YYYY)";
            return false;
        }
        dumps.push_back(range);
    }
    return true;
}

std::string FormatState(CMcs51Core& core, const std::vector<CDumpRange>& dumps)
{
    char line[160];
    std::string out;
    std::snprintf(line, sizeof line, "instructions=%" PRIu64 "\ncycles=%" PRIu64 "\n",
                  core.Instructions(), core.Cycles());
    out += line;
    const unsigned dptr = unsigned(core.ReadSfr(Sfr::kDph) << 8 | core.ReadSfr(Sfr::kDpl));
    std::snprintf(line, sizeof line, "pc=%04x a=%02x b=%02x psw=%02x sp=%02x dptr=%04x\n",
                  core.Pc(), core.ReadSfr(Sfr::kAcc), core.ReadSfr(Sfr::kB),
                  core.ReadSfr(Sfr::kPsw), core.ReadSfr(Sfr::kSp), dptr);
    out += line;
    for (const CDumpRange& range : dumps) {
        if (range.xdata) {
            std::snprintf(line, sizeof line, "xdata:%04x-%04x=", range.first, range.last);
            out += line;
            // The counter is wider than 16 bits so that a range ending at 0xFFFF can step past it
            // and end the loop.
            for (unsigned a = range.first; a <= range.last; ++a) {
                AppendHex(out, core.ReadXdata(uint16_t(a)));
            }
        } else {
            out += "iram=";
            for (unsigned a = 0; a <= 0xFF; ++a) {
                AppendHex(out, core.ReadIram(uint8_t(a)));
            }
        }
        out += '\n';
    }
    return out;
}

bool ParseExecAddress(const std::string& text, uint16_t& value)
{
    // The prefix is cut before the length test, so "0x1234" still counts as four digits; "0x"
    // alone leaves nothing and is refused.
    const bool prefixed = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
    return ParseAddress(prefixed ? text.substr(2) : text, value);
}

bool ParseExitOn(const std::string& text, uint16_t& address)
{
    const std::string prefix = "xdata:";
    return text.rfind(prefix, 0) == 0 && ParseExecAddress(text.substr(prefix.size()), address);
}

}  // namespace Sim
