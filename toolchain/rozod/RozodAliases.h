#pragma once

#include "RozodArguments.h"
#include "RunTool.h"

#include <string>
#include <utility>
#include <vector>

// Compiling, assembling and linking files whose names sdcc cannot carry (see IsCompilerSafeName)
// under aliases: symbolic links with safe names in a private temporary directory. sdcc writes its
// output there, and each file is then moved to the name the build expects beside the real
// source or object; paths in the tools' messages are rewritten back to the real names.
class CAliasRun {
public:
    // The plan rewritten to use aliases; false when nothing needs one (or they cannot be made,
    // in which case sdcc runs on the real names and reports what it cannot do).
    bool Prepare(RozodPlan& plan, const std::string& currentDirectory);
    // The assembler: every source argument with such a name is aliased; its outputs are moved
    // back beside the source.
    bool PrepareAssemble(std::vector<std::string>& arguments, const std::string& currentDirectory);
    const Rewrites& OutputRewrites() const { return m_rewrites; }
    // Moves sdcc's output to the real names and removes the temporary directory.
    void Finish();
    ~CAliasRun();

private:
    bool PrepareCompile(RozodPlan& plan, const std::string& cwd);
    bool PrepareLink(RozodPlan& plan, const std::string& cwd);
    std::string Alias(const std::string& target, const std::string& name);
    bool MakeDirectory();

    std::string m_dir;
    Rewrites m_rewrites;
    // Output files to move: alias base (in m_dir, without extension) to real base.
    std::vector<std::pair<std::string, std::string>> m_moves;
};
