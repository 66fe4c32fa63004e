#pragma once

#include "debuginfo/StabEntry.h"

#include <cstdint>
#include <span>

// Reads the stab table and the named ELF symbols out of the bytes of an ELF file written by the
// Classic toolchain. Every multi-byte field is read big-endian, whatever the header declares.
//
// What is read:
// - the header's e_shoff (offset 32) and e_shnum (offset 48), then e_shnum section headers of 40
//   bytes (sh_name 0, sh_type 4, sh_offset 16, sh_size 20);
// - the section-name table: the first section of type 3 whose contents hold ".shstrtab" right
//   after a NUL byte (e_shstrndx is not trusted);
// - the sections named ".stab", ".stabstr", ".symtab" and ".strtab": each name is looked up as a
//   string following a NUL byte in the section-name table (".stab" anywhere when not found so:
//   tools share it as the tail of ".rel.stab"), and the section is the first whose sh_name is that
//   offset;
// - ".stab": 12-byte entries (n_strx 0-3, n_type 4, n_other 5, n_desc 6-7, n_value 8-11); the
//   first is a header whose n_desc is the number of entries after it;
// - ".symtab": 16-byte symbols (st_name 0-3, st_value 4-7, st_size 8-11, st_info 12, st_shndx
//   14-15); those with st_name 0 are left out.
//
// Strings end at a NUL, at the end of their section, or after kStabStringLimit bytes; they are
// read as UTF-8. Nothing outside the bytes is read: a header, section or entry that does not
// fit is cut to what the bytes hold or left out, and a missing section leaves its table empty.
ElfStabsTables ReadElfStabs(std::span<const uint8_t> file);
