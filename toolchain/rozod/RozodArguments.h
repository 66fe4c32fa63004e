#pragma once

#include <functional>
#include <string>
#include <vector>

// How the New-style compiler command `rozod` turns its command line into one for sdcc:
//   - the device option "-G NAME" (or "-GNAME") is dropped: sdcc has no such option;
//   - "-lNAME" names the archive "LibNAME.a" when that file is in the current directory or on
//     a -L path, and is passed on in the form sdcc takes ("-lLibNAME.a");
//   - a "-c" compile of a source outside the current directory gets "-o <source dir>/" (when
//     no -o is given), so its object lands beside the source as the link step expects;
//   - the installation's device headers directory is added to the include path, last.
struct RozodPlan {
    std::vector<std::string> sdccArguments;  // without the program name
    bool link = false;                       // not a -c/-E/-S run
    std::string output;                      // the -o value, empty when none
};

struct RozodEnvironment {
    std::string currentDirectory;  // absolute, without a trailing separator
    std::string includeDirectory;  // <root>/include_new; empty when it does not exist
    std::function<bool(const std::string& path)> fileExists;
};

RozodPlan PlanRozod(const std::vector<std::string>& arguments, const RozodEnvironment& env);

// Whether a line of sdcc's output reports an error (sdcc itself, its preprocessor, assembler or
// linker). sdcc exits 0 after some of them.
bool IsErrorLine(const std::string& line);
