#include "RozodArguments.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

bool EndsWithNoCase(const std::string& s, const std::string& suffix)
{
    if (s.size() < suffix.size()) {
        return false;
    }
    return std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

// sdcc options whose value is the next argument.
bool TakesSeparateValue(const std::string& option)
{
    static const std::array<const char*, 8> kShort{"-I", "-L", "-o", "-l", "-D", "-U", "-G", "-e"};
    if (std::find_if(kShort.begin(), kShort.end(), [&](const char* s) { return option == s; }) !=
        kShort.end()) {
        return true;
    }
    if (!StartsWith(option, "--") || option.find('=') != std::string::npos) {
        return false;
    }
    return EndsWithNoCase(option, "-loc") || EndsWithNoCase(option, "-size") ||
           option == "--model-flat24" || option == "--codeseg" || option == "--constseg" ||
           option == "--std";
}

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Absolute(const std::string& dir, const std::string& cwd)
{
    if (dir.empty()) {
        return cwd;
    }
    return dir.front() == '/' ? dir : cwd + "/" + dir;
}

}  // namespace

RozodPlan PlanRozod(const std::vector<std::string>& args, const RozodEnvironment& env)
{
    RozodPlan plan;
    bool compileOnly = false;
    std::vector<std::string> libraryDirs{env.currentDirectory};
    std::vector<std::string> sources;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-c" || a == "-E" || a == "-S") {
            compileOnly = true;
        } else if (a == "-L" && i + 1 < args.size()) {
            libraryDirs.push_back(Absolute(args[i + 1], env.currentDirectory));
        } else if (StartsWith(a, "-L") && a.size() > 2) {
            libraryDirs.push_back(Absolute(a.substr(2), env.currentDirectory));
        } else if (a == "-o" && i + 1 < args.size()) {
            plan.output = args[i + 1];
        } else if (StartsWith(a, "-o") && a.size() > 2) {
            plan.output = a.substr(2);
        }
        if (TakesSeparateValue(a)) {
            ++i;
        } else if (!a.empty() && a.front() != '-' && EndsWithNoCase(a, ".c")) {
            sources.push_back(a);
        }
    }
    plan.link = !compileOnly;

    auto archiveFor = [&](const std::string& name) -> std::string {
        const std::string archive = "Lib" + name + ".a";
        for (const std::string& dir : libraryDirs) {
            if (env.fileExists && env.fileExists(dir + "/" + archive)) {
                return archive;
            }
        }
        return std::string();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-G") {
            ++i;
            continue;
        }
        if (StartsWith(a, "-G")) {
            continue;
        }
        if (a == "-l" && i + 1 < args.size()) {
            const std::string archive = archiveFor(args[i + 1]);
            plan.sdccArguments.push_back("-l" + (archive.empty() ? args[i + 1] : archive));
            ++i;
            continue;
        }
        if (StartsWith(a, "-l") && a.size() > 2) {
            const std::string archive = archiveFor(a.substr(2));
            plan.sdccArguments.push_back(archive.empty() ? a : "-l" + archive);
            continue;
        }
        plan.sdccArguments.push_back(a);
        if (TakesSeparateValue(a) && i + 1 < args.size()) {
            plan.sdccArguments.push_back(args[++i]);
        }
    }
    if (compileOnly && plan.output.empty() && sources.size() == 1) {
        const std::string dir = Absolute(DirectoryOf(sources.front()), env.currentDirectory);
        if (dir != env.currentDirectory) {
            plan.sdccArguments.push_back("-o");
            plan.sdccArguments.push_back(dir + "/");
        }
    }
    if (!env.includeDirectory.empty()) {
        plan.sdccArguments.push_back("-I");
        plan.sdccArguments.push_back(env.includeDirectory);
    }
    return plan;
}

bool IsErrorLine(const std::string& line)
{
    static const std::array<const char*, 6> kMarks{": error", "syntax error", "fatal error",
                                                   "-Error-", ": Error:",     "Undefined Global"};
    return std::any_of(kMarks.begin(), kMarks.end(),
                       [&](const char* mark) { return line.find(mark) != std::string::npos; });
}
