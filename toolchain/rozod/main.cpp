// rozod: the New-style compiler command of the installation (bin/new/rozod). It runs sdcc with
// the command line PlanRozod makes (under aliases for file names sdcc cannot carry), passes
// sdcc's output through as it comes, and exits non-zero whenever sdcc reported an error, even
// where sdcc itself exits 0. A link that failed leaves no output file behind, so a half-linked
// image is never taken for a build.
//
// Plain POSIX instead of Qt: the command runs once per source file, and loading Qt would cost
// more than the rest of the wrapper.
#include "RozodAliases.h"
#include "RozodArguments.h"
#include "RunTool.h"

#include <climits>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string CurrentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    return getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data()) : ".";
}

std::string Parent(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// <root>/include_new, where this program is <root>/bin/new/rozod.
std::string IncludeDirectory()
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (n <= 0) {
        return std::string();
    }
    const std::string root = Parent(Parent(Parent(std::string(buffer.data(), n))));
    const std::string dir = (root == "/" ? std::string() : root) + "/include_new";
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? dir : std::string();
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A compile also lists the headers its source includes, in make's form, beside the object
// (main.rel gets main.d), so that the build recompiles the source when one of them changes.
// The preprocessor's option takes no commas in the file name: such objects get no list.
void AddDependencyOutput(RozodPlan& plan, const std::string& cwd)
{
    if (plan.link || plan.sourceIndex < 0) {
        return;
    }
    const std::string& source = plan.sdccArguments[plan.sourceIndex];
    const std::size_t slash = source.rfind('/');
    std::string stem = slash == std::string::npos ? source : source.substr(slash + 1);
    stem = stem.substr(0, stem.rfind('.'));
    std::string object = plan.Output();
    if (object.empty()) {
        object = cwd + "/" + stem + ".rel";
    } else if (object.back() == '/') {
        object += stem + ".rel";
    }
    const std::size_t dot = object.rfind('.');
    const std::string list =
        (dot == std::string::npos || dot < object.rfind('/') ? object : object.substr(0, dot)) + ".d";
    if (list.find(',') == std::string::npos) {
        plan.sdccArguments.push_back("-Wp,-MMD," + list);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string cwd = CurrentDirectory();
    RozodPlan plan = PlanRozod(std::vector<std::string>(argv + 1, argv + argc),
                               {cwd, IncludeDirectory(), FileExists});
    const std::string output = plan.Output();
    CAliasRun aliases;
    const bool aliased = aliases.Prepare(plan, cwd);
    if (!aliased) {
        AddDependencyOutput(plan, cwd);
    }
    const ToolRun run = RunTool("sdcc", "sdcc", plan.sdccArguments, aliases.OutputRewrites());
    if (aliased) {
        aliases.Finish();
    }
    int code = run.exitCode;
    if (code == 0 && run.errorSeen) {
        code = 1;
    }
    if (code != 0 && plan.link && !output.empty()) {
        std::remove(output.c_str());
    }
    return code;
}
