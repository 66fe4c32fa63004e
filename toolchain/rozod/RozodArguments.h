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
    std::vector<std::string> sdccArguments;       // without the program name
    bool link = false;                            // not a -c/-E/-S run
    int outputIndex = -1;                         // the -o value in sdccArguments, -1 when none
    int sourceIndex = -1;                         // the one `.c` source of a compile, else -1
    std::vector<int> objectIndices;               // a link's object files
    std::vector<int> libraryIndices;              // a link's "-l" arguments (joined form)
    std::vector<std::string> libraryDirectories;  // absolute: the current directory and -L paths

    std::string Output() const
    {
        return outputIndex < 0 ? std::string() : sdccArguments[outputIndex];
    }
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

// sdcc writes a source's file name into assembler labels of its debug records and the linker
// reads object names from a script split at blanks and ';'; names outside these sets are
// therefore compiled and linked under aliases.
// A name starting with '-' is unsafe too: the tools sdcc runs would read it as an option.
bool IsCompilerSafeName(const std::string& fileName);  // letters, digits, _ . + -
bool IsLinkerSafePath(const std::string& path);        // the same and '/'
// The file name with every character outside the compiler's set, and a leading '-', replaced
// by '_' (as sdcc itself does with blanks in its labels).
std::string SanitizedName(const std::string& fileName);
