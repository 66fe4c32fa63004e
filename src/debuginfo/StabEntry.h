#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The stab types the debugger reads; every other type is kept in the table and passed over.
namespace StabType {
constexpr uint32_t kGsym = 0x20;   // global variable: n_desc = size * 10 + area
constexpr uint32_t kFun = 0x24;    // function: "name:F..." at its start address
constexpr uint32_t kRsym = 0x40;   // register variable: n_other = size, n_value = address
constexpr uint32_t kSline = 0x44;  // source line: n_desc = line
constexpr uint32_t kSo = 0x64;     // assembler source file: its lines carry absolute addresses
constexpr uint32_t kSol = 0x84;    // C source file: its lines are offsets from n_value
constexpr uint32_t kPsym = 0xA0;   // parameter: n_other = size, n_value = offset from SP
constexpr uint32_t kRbrac = 0xE0;  // end of a function's block: n_value = its length
}  // namespace StabType

// Strings of the file are cut at this many bytes.
constexpr int kStabStringLimit = 499;

// One entry of the .stab section after its header entry.
struct StabEntry {
    int32_t index = 0;  // position in the table, from 0
    uint32_t n_type = 0;
    uint32_t n_other = 0;
    uint32_t n_desc = 0;
    uint32_t n_value = 0;
    uint32_t n_strx = 0;
    QString string;  // from .stabstr at n_strx
};

// A named entry of .symtab.
struct ElfSymbol {
    QString name;  // from .strtab at st_name
    uint32_t st_value = 0;
    uint32_t st_size = 0;
    uint32_t st_info = 0;
    uint32_t st_shndx = 0;
};

struct ElfStabsTables {
    std::vector<StabEntry> stabs;
    std::vector<ElfSymbol> symbols;
};
