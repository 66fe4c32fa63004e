#pragma once

#include <string>
#include <utility>
#include <vector>

// A run of one of the SDCC programs with its output (standard output and error merged) passed
// through to standard output line by line, with texts replaced on the way (an alias path by
// the name the user knows).
struct ToolRun {
    int exitCode = 0;        // sdcc's status; 127 when it could not be started
    bool errorSeen = false;  // an output line reported an error (IsErrorLine)
};

using Rewrites = std::vector<std::pair<std::string, std::string>>;

// Runs `program` (looked up on PATH) under the name argv0 with the arguments.
ToolRun RunTool(const char* program, const char* argv0, const std::vector<std::string>& arguments,
                const Rewrites& rewrites);
