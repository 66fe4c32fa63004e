#pragma once

#include <string>
#include <utility>
#include <vector>

// A run of sdcc with its output passed through to standard output line by line, with texts
// replaced on the way (an alias path by the name the user knows).
struct SdccRun {
    int exitCode = 0;        // sdcc's status; 127 when it could not be started
    bool errorSeen = false;  // an output line reported an error (IsErrorLine)
};

using Rewrites = std::vector<std::pair<std::string, std::string>>;

SdccRun RunSdcc(const std::vector<std::string>& arguments, const Rewrites& rewrites);
