// asx8051: the New-style assembler command of the installation (bin/new/asx8051). It runs
// sdas8051 under the name asx8051: only under a name that does not start with "sdas" does it
// print the classic "?ASxxxx-Error-<x> in line N of FILE" diagnostics the build output parser
// reads. It adds -y, so that the object carries the line records (L:A) a debugger needs to
// break in and step through assembler sources. A source whose name the assembler would copy into its debug symbols (-j) and the
// linker could not read back is assembled under an alias and its outputs moved back.
#include "RozodAliases.h"
#include "RunTool.h"

#include <algorithm>
#include <climits>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<char> buffer(PATH_MAX);
    const std::string cwd = getcwd(buffer.data(), buffer.size()) != nullptr ? buffer.data() : ".";
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (std::find(arguments.begin(), arguments.end(), "-y") == arguments.end()) {
        arguments.insert(arguments.begin(), "-y");
    }
    CAliasRun aliases;
    const bool aliased = aliases.PrepareAssemble(arguments, cwd);
    const ToolRun run = RunTool("sdas8051", "asx8051", arguments, aliases.OutputRewrites());
    if (aliased) {
        aliases.Finish();
    }
    return run.exitCode;
}
