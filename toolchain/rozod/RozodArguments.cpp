/*
 * Turns the command line of the rozod tool into a plan for sdcc: the translated arguments, plus
 * the positions of the source, objects, libraries and output among them. PlanRozod() walks the
 * arguments twice, first for the mode and the library directories, then to build the new list. The
 * positions index that new list, not the input, and stay valid as long as later additions go to
 * its end. The name checks at the bottom decide which files need an alias, and SanitizedName()
 * supplies one.
 */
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
    // The size check must come first: the comparison runs backwards over the whole suffix and
    // would pass the front of a shorter string. The casts are needed because tolower is undefined
    // for negative char values.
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
    // These match as whole arguments: "-I" takes the next one, while "-Iinc" already carries its
    // value.
    static const std::array<const char*, 8> kShort{"-I", "-L", "-o", "-l", "-D", "-U", "-G", "-e"};
    if (std::find_if(kShort.begin(), kShort.end(), [&](const char* s) { return option == s; }) !=
        kShort.end()) {
        return true;
    }
    // --opt-code-size is a switch, though its name ends like --xram-size's.
    if (!StartsWith(option, "--") || option.find('=') != std::string::npos ||
        option == "--opt-code-size") {
        return false;
    }
    // "--xram-size 256" takes two arguments; "--xram-size=256" was turned away above by its equals
    // sign.
    return EndsWithNoCase(option, "-loc") || EndsWithNoCase(option, "-size") ||
           option == "--codeseg" || option == "--constseg";
}

bool IsObject(const std::string& a)
{
    return EndsWithNoCase(a, ".rel") || EndsWithNoCase(a, ".o");
}

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Absolute(const std::string& dir, const std::string& cwd)
{
    // DirectoryOf() gives an empty string for a bare file name, which here means the current
    // directory.
    if (dir.empty()) {
        return cwd;
    }
    return dir.front() == '/' ? dir : cwd + "/" + dir;
}

bool IsCompilerSafeChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '+' ||
           c == '-';
}

}  // namespace

RozodPlan PlanRozod(const std::vector<std::string>& args, const RozodEnvironment& env)
{
    RozodPlan plan;
    bool compileOnly = false;
    bool outputGiven = false;
    plan.libraryDirectories.push_back(env.currentDirectory);
    // The library directories are gathered in a pass of their own, because a -L may come after the
    // -l that needs it.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-c" || a == "-E" || a == "-S") {
            compileOnly = true;
        } else if (a == "-L" && i + 1 < args.size()) {
            plan.libraryDirectories.push_back(Absolute(args[i + 1], env.currentDirectory));
        } else if (StartsWith(a, "-L") && a.size() > 2) {
            plan.libraryDirectories.push_back(Absolute(a.substr(2), env.currentDirectory));
        } else if (a == "-o") {
            outputGiven = true;
        }
        // Skipping the value keeps it from being read as an option, such as a macro or file name
        // that looks like "-c".
        if (TakesSeparateValue(a)) {
            ++i;
        }
    }
    plan.link = !compileOnly;

    auto archiveFor = [&](const std::string& name) -> std::string {
        const std::string archive = "Lib" + name + ".a";
        for (const std::string& dir : plan.libraryDirectories) {
            // The directories are tried in order, the current one first. Without a fileExists
            // callback nothing is found and the library name stays as given.
            if (env.fileExists && env.fileExists(dir + "/" + archive)) {
                return archive;
            }
        }
        return std::string();
    };
    std::vector<std::string>& out = plan.sdccArguments;
    std::vector<int> sources;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // -G is dropped in both spellings, and the separate form takes its value with it.
        if (a == "-G") {
            ++i;
            continue;
        }
        if (StartsWith(a, "-G")) {
            continue;
        }
        if (a == "-l" || (StartsWith(a, "-l") && a.size() > 2)) {
            if (a == "-l" && i + 1 >= args.size()) {
                out.push_back(a);
                continue;
            }
            // "-l foo" and "-lfoo" both become "-lLibfoo.a" if that archive exists, else "-lfoo".
            // A lone "-l" at the end was passed on above.
            const std::string name = a == "-l" ? args[++i] : a.substr(2);
            const std::string archive = archiveFor(name);
            // The index is taken before the push, so it points at the entry about to be added. The
            // source and object indices below are taken after it and so subtract one.
            plan.libraryIndices.push_back(static_cast<int>(out.size()));
            out.push_back("-l" + (archive.empty() ? name : archive));
            continue;
        }
        if (a == "-o" && i + 1 < args.size()) {
            out.push_back(a);
            plan.outputIndex = static_cast<int>(out.size());
            out.push_back(args[++i]);
            continue;
        }
        out.push_back(a);
        if (TakesSeparateValue(a)) {
            if (i + 1 < args.size()) {
                out.push_back(args[++i]);
            }
            continue;
        }
        if (a.empty() || a.front() == '-') {
            continue;
        }
        if (EndsWithNoCase(a, ".c")) {
            sources.push_back(static_cast<int>(out.size()) - 1);
        } else if (IsObject(a)) {
            plan.objectIndices.push_back(static_cast<int>(out.size()) - 1);
        }
    }
    // With several sources none is singled out, and sourceIndex keeps its initial value.
    if (compileOnly && sources.size() == 1) {
        plan.sourceIndex = sources.front();
        const std::string dir = Absolute(DirectoryOf(out[plan.sourceIndex]), env.currentDirectory);
        // For src/main.c compiled in /w without -o, "-o /w/src/" is added, so the output lands
        // beside the source and not in the current directory.
        if (!outputGiven && dir != env.currentDirectory) {
            out.push_back("-o");
            plan.outputIndex = static_cast<int>(out.size());
            out.push_back(dir + "/");
        }
    }
    // Added last, so the include directories given by the caller come before it.
    if (!env.includeDirectory.empty()) {
        out.push_back("-I");
        out.push_back(env.includeDirectory);
    }
    return plan;
}

bool IsErrorLine(const std::string& line)
{
    // sdcc's own forms and those of the programs it runs ("ERROR: Bad checksum in file x.ihx",
    // "Error reading file x.ihx"), which sdcc passes on without failing itself.
    static const std::array<const char*, 8> kMarks{
        ": error", "syntax error", "fatal error",        "-Error-",
        ": Error:", "Undefined Global", "ERROR:", "Error reading file"};
    // The marks may stand anywhere in the line, and case matters: "a.c:3: error 20" matches, "0
    // errors" does not.
    return std::any_of(kMarks.begin(), kMarks.end(),
                       [&](const char* mark) { return line.find(mark) != std::string::npos; });
}

bool IsCompilerSafeName(const std::string& fileName)
{
    // A name starting with '-' would reach sdcc's assembler as an option.
    return !fileName.empty() && fileName.front() != '-' &&
           std::all_of(fileName.begin(), fileName.end(), IsCompilerSafeChar);
}

bool IsLinkerSafePath(const std::string& path)
{
    // The linker's script takes a line starting with '-' for an option.
    return !path.empty() && path.front() != '-' && path.find("/-") == std::string::npos &&
           std::all_of(path.begin(), path.end(),
                       [](char c) { return c == '/' || IsCompilerSafeChar(c); });
}

std::string SanitizedName(const std::string& fileName)
{
    std::string out = fileName;
    // The length stays the same: "my file.c" gives "my_file.c" and "-a.c" gives "_a.c". Different
    // names can end up equal, as "a b.c" and "a#b.c" do.
    std::replace_if(
        out.begin(), out.end(), [](char c) { return !IsCompilerSafeChar(c); }, '_');
    if (!out.empty() && out.front() == '-') {
        out.front() = '_';
    }
    return out;
}
