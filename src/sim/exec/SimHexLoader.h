#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Sim {

// Loads an Intel HEX file into a 64 KiB image (which it does not clear first). Accepts data,
// end-of-file, extended segment/linear address and start address records, either line end.
// The simulator reads its own files: a record with a bad checksum, a bad digit, a byte beyond
// 64 KiB, or a missing end record makes the whole file bad. Returns false with error set to
// one line such as "bad checksum in line 3". Only a regular file is read (a FIFO is refused
// without waiting for a writer), a line at a time: a huge file fails at its first bad line, in
// bounded memory.
bool LoadHexFile(const std::string& path, std::vector<uint8_t>& image, std::string& error);

// The same on text already read.
bool LoadHexText(const std::string& text, std::vector<uint8_t>& image, std::string& error);

}  // namespace Sim
