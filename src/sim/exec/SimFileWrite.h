#pragma once

#include <string>

namespace Sim {

// Replaces the file at path with text: written to a temporary file beside it, synced, then
// renamed, so a failed write leaves the old file. A path that exists and is no regular file
// (a FIFO, /dev/stderr) is written through instead. False with error set on any failure.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace Sim
