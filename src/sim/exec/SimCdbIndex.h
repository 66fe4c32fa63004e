#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

// What the simulator's program mode needs from an SDCC `.cdb` file: the functions with their
// code ranges and the C line records. Only the linker records ("L:") are read:
//   L:G$name$0$0:ADDR  and  L:XG$name$0$0:ADDR     a global function's first and last address
//   L:Fmodule$name$0$0:ADDR  and  L:XF...           the same for a static function
//   L:C$file$line$level$block:ADDR                 a C line starting at ADDR
// Lines that are none of these, or are malformed, are skipped: a damaged file gives fewer
// names, never a failure. The simulator keeps its own reader, apart from the IDE's.
namespace Sim {

struct CCdbFunction {
    std::string name;  // "main"; a static function as "module.name"
    uint16_t first = 0;
    uint16_t last = 0;  // the address of its last instruction
};

struct CCdbLine {
    std::string file;  // as given to the compiler, e.g. "main.c"
    unsigned line = 0;
    uint16_t address = 0;
};

class CCdbIndex {
public:
    // Lines longer than this are skipped.
    static constexpr size_t kMaxLineLength = 4096;

    void Read(std::istream& in);
    // False with error set when the file cannot be opened or read.
    bool ReadFile(const std::string& path, std::string& error);

    // Sorted by first address.
    const std::vector<CCdbFunction>& Functions() const { return m_functions; }
    // Sorted by address, then file and line.
    const std::vector<CCdbLine>& Lines() const { return m_lines; }

    // The function whose range holds the address.
    const CCdbFunction* FunctionAt(uint16_t address) const;
    // By its name as listed, or with the leading underscore of the assembler's spelling.
    std::optional<uint16_t> EntryOf(const std::string& name) const;

private:
    void TakeRecord(const std::string& record);

    std::vector<CCdbFunction> m_functions;
    std::vector<CCdbLine> m_lines;
};

}  // namespace Sim
