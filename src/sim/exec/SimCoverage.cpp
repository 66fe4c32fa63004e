/*
 * Turns two per-address tables, execution counts and the ways each jump went, into lcov text.
 * FormatLcov first assigns counts and branches to source lines by decoding the code after each
 * line record, then gives each function to the file of its first line record, and finally prints
 * one section per file. Both of the first two passes depend on the records being sorted by
 * address, as CCdbIndex leaves them. The maps put files and lines in order in the output.
 */
#include "exec/SimCoverage.h"

#include "mcs51/Mcs51Opcodes.h"

#include <algorithm>
#include <map>
#include <set>

namespace Sim {

namespace {

// One conditional jump instruction. The two directions are independent, since a jump in a loop can
// go both ways during a run.
struct CBranch {
    bool ran = false;
    bool taken = false;
    bool fellThrough = false;
};

struct CLineCoverage {
    uint64_t count = 0;
    std::vector<CBranch> branches;
};

// The function pointers refer to the CCdbIndex passed to FormatLcov, which must stay unchanged
// while they are in use.
struct CFileCoverage {
    std::map<unsigned, CLineCoverage> lines;
    std::vector<std::pair<unsigned, const CCdbFunction*>> functions;  // first line, function
};

std::string SourcePath(const std::string& file, const std::string& sourceDir)
{
    // Absolute paths stay as they are; otherwise a slash is added only if sourceDir lacks one.
    if (sourceDir.empty() || file.empty() || file[0] == '/') {
        return file;
    }
    return sourceDir.back() == '/' ? sourceDir + file : sourceDir + "/" + file;
}

}  // namespace

bool IsConditionalJump(uint8_t op)
{
    switch (op) {
    case 0x10:  // JBC
    case 0x20:  // JB
    case 0x30:  // JNB
    case 0x40:  // JC
    case 0x50:  // JNC
    case 0x60:  // JZ
    case 0x70:  // JNZ
        return true;
    default:
        // 0xB4 to 0xBF are the CJNE forms, 0xD8 to 0xDF are DJNZ on a register and 0xD5 is DJNZ on
        // a direct address.
        return (op >= 0xB4 && op <= 0xBF) || (op >= 0xD8 && op <= 0xDF) || op == 0xD5;
    }
}

// One entry for each 16-bit address, so a uint16_t index needs no range check.
CCoverage::CCoverage() : m_hits(0x10000, 0), m_ways(0x10000, 0) {}

std::string CCoverage::FormatLcov(const CCdbIndex& cdb, const std::vector<uint8_t>& code,
                                  const std::string& sourceDir, const std::string& testName) const
{
    std::map<std::string, CFileCoverage> files;
    const std::vector<CCdbLine>& records = cdb.Lines();
    for (size_t i = 0; i < records.size(); ++i) {
        const CCdbLine& record = records[i];
        CLineCoverage& line = files[record.file].lines[record.line];
        // The maximum, not the sum: a line with records at two addresses hit 10 and 3 times counts
        // 10.
        line.count = std::max(line.count, m_hits[record.address]);
        // The line's code: up to the next record at a higher address, within its function.
        const CCdbFunction* function = cdb.FunctionAt(record.address);
        // The end is exclusive, and one past the last address keeps a jump that is the function's
        // final instruction. It needs 32 bits because 0xFFFF + 1 does not fit in 16. Outside any
        // function the range is empty, so the line gets a count but no branches.
        uint32_t end = function ? uint32_t(function->last) + 1 : record.address;
        for (size_t j = i + 1; j < records.size(); ++j) {
            // Records at the same address are passed over, as they would make the range empty. For
            // a record at 0x0100 followed by 0x0100 and 0x0108, the end is at most 0x0108.
            if (records[j].address > record.address) {
                end = std::min<uint32_t>(end, records[j].address);
                break;
            }
        }
        if (i + 1 < records.size() && records[i + 1].address == record.address) {
            continue;  // the code goes to the last line at this address (the statement, not
                       // the brace of the function before it)
        }
        // Stepping by instruction length keeps operand bytes from being taken for jump opcodes.
        // The size check stops the walk when the image is shorter than the recorded addresses.
        for (uint32_t at = record.address; at < end && at < code.size();
             at += kInstructionLength[code[at]]) {
            if (IsConditionalJump(code[at])) {
                // A line with several records collects its jumps in address order, and that order
                // gives the block numbers printed below.
                line.branches.push_back(CBranch{m_hits[at] != 0, (m_ways[at] & kBranched) != 0,
                                                (m_ways[at] & kWentOn) != 0});
            }
        }
    }
    for (const CCdbFunction& function : cdb.Functions()) {
        const auto first = std::find_if(records.begin(), records.end(), [&](const CCdbLine& r) {
            return r.address >= function.first && r.address <= function.last;
        });
        // A function without any line record has no file to belong to and is left out of the
        // report.
        if (first != records.end()) {
            files[first->file].functions.emplace_back(first->line, &function);
        }
    }

    std::string out;
    for (const auto& [file, coverage] : files) {
        out += "TN:" + testName + "\nSF:" + SourcePath(file, sourceDir) + "\n";
        size_t functionsHit = 0;
        for (const auto& [line, function] : coverage.functions) {
            out += "FN:" + std::to_string(line) + "," + function->name + "\n";
        }
        for (const auto& [line, function] : coverage.functions) {
            // The hits on the entry address stand for the number of calls, so a jump back to that
            // address counts as well.
            const uint64_t calls = m_hits[function->first];
            functionsHit += calls != 0;
            out += "FNDA:" + std::to_string(calls) + "," + function->name + "\n";
        }
        out += "FNF:" + std::to_string(coverage.functions.size()) +
               "\nFNH:" + std::to_string(functionsHit) + "\n";
        size_t branches = 0, branchesHit = 0, linesHit = 0;
        for (const auto& [number, line] : coverage.lines) {
            for (size_t b = 0; b < line.branches.size(); ++b) {
                const CBranch& branch = line.branches[b];
                const std::string prefix =
                    "BRDA:" + std::to_string(number) + "," + std::to_string(b) + ",";
                out += prefix + "0," + (branch.ran ? (branch.taken ? "1" : "0") : "-") + "\n";
                out += prefix + "1," + (branch.ran ? (branch.fellThrough ? "1" : "0") : "-") + "\n";
                branches += 2;
                // Each jump adds two to the total and one here for each direction seen, so a jump
                // that went one way counts as half covered.
                branchesHit += size_t(branch.taken) + size_t(branch.fellThrough);
            }
        }
        out += "BRF:" + std::to_string(branches) + "\nBRH:" + std::to_string(branchesHit) + "\n";
        for (const auto& [number, line] : coverage.lines) {
            linesHit += line.count != 0;
            out += "DA:" + std::to_string(number) + "," + std::to_string(line.count) + "\n";
        }
        out += "LF:" + std::to_string(coverage.lines.size()) +
               "\nLH:" + std::to_string(linesHit) + "\nend_of_record\n";
    }
    return out;
}

}  // namespace Sim
