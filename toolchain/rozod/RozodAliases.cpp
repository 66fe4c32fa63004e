/*
 * Lets the tools work on symbolic links with plain names inside a temporary directory, then brings
 * their output back under the real names. A Prepare call decides whether aliases are needed,
 * creates the directory and the links, and rewrites the arguments in place. As it does so it
 * records two lists: file stems to move afterwards, and stems to replace in messages. After the
 * tool has run, Finish() moves the output by the first list. The destructor deletes what is left,
 * so the object has to outlive the tool's run.
 */
#include "RozodAliases.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Absolute(const std::string& path, const std::string& cwd)
{
    return !path.empty() && path.front() == '/' ? path : cwd + "/" + path;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The path without the extension of its file name.
std::string Stem(const std::string& path)
{
    // A dot counts only after the last slash: "/a.b/c" is returned whole, while "fw.v2.hex" gives
    // "fw.v2".
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash)
               ? path
               : path.substr(0, dot);
}

std::string Extension(const std::string& path)
{
    return path.substr(Stem(path).size());
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// lstat looks at the link itself, where stat in Exists() follows it to its target.
bool IsSymlink(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool CopyFile(const std::string& from, const std::string& to)
{
    const int in = open(from.c_str(), O_RDONLY);
    if (in < 0) {
        return false;
    }
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = out >= 0;
    char buffer[65536];
    // The loop is skipped if the target could not be opened. Reading 0 bytes is the normal end, a
    // negative count is a failure, and so is a write that takes fewer bytes than were read.
    while (ok) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = write(out, buffer, static_cast<std::size_t>(n)) == n;
    }
    close(in);
    if (out >= 0) {
        close(out);
    }
    return ok;
}

void MoveFile(const std::string& from, const std::string& to)
{
    // rename cannot cross file systems and reports EXDEV, which is likely when the temporary
    // directory is on another one. The source is deleted only after a complete copy.
    if (rename(from.c_str(), to.c_str()) != 0 && errno == EXDEV && CopyFile(from, to)) {
        unlink(from.c_str());
    }
}

std::vector<std::string> FilesIn(const std::string& dir)
{
    // The names are gathered before the caller starts to delete or move entries, so the directory
    // does not change while it is being read.
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(d);
    }
    return names;
}

}  // namespace

// The directory is removed here and not in Finish(), so it also goes when a run is abandoned. It
// must be emptied first, as rmdir refuses a directory with entries. Unlinking an alias removes the
// link and leaves the real file alone.
CAliasRun::~CAliasRun()
{
    if (!m_dir.empty()) {
        for (const std::string& name : FilesIn(m_dir)) {
            unlink((m_dir + "/" + name).c_str());
        }
        rmdir(m_dir.c_str());
    }
}

// The target has to be absolute, because a relative one would be resolved from m_dir. An empty
// result means that the link could not be made, for instance because the name is already taken
// there.
std::string CAliasRun::Alias(const std::string& target, const std::string& name)
{
    const std::string alias = m_dir + "/" + name;
    return symlink(target.c_str(), alias.c_str()) == 0 ? alias : std::string();
}

bool CAliasRun::MakeDirectory()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/korvan-alias-XXXXXX";
    // mkdtemp replaces the six X in place, so the pattern holds the real path afterwards. m_dir is
    // set on success alone; empty means that there is nothing to clean up.
    if (mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    m_dir = pattern;
    return true;
}

bool CAliasRun::PrepareAssemble(std::vector<std::string>& args, const std::string& cwd)
{
    bool aliased = false;
    for (std::string& arg : args) {
        if (arg.empty() || arg.front() == '-' || IsCompilerSafeName(BaseName(arg))) {
            continue;
        }
        if (m_dir.empty() && !MakeDirectory()) {
            return false;
        }
        const std::string real = Absolute(arg, cwd);
        const std::string aliasName = SanitizedName(BaseName(arg));
        const std::string alias = Alias(real, aliasName);
        if (alias.empty()) {
            continue;
        }
        // With "my file.asm" in /w, the alias is my_file.asm; its outputs move to "/w/my file"
        // plus their extension, while messages get "my file" back as it was typed. Both entries
        // need the original argument, so they come before it is overwritten.
        m_moves.push_back({m_dir + "/" + Stem(aliasName), Stem(real)});
        m_rewrites.push_back({m_dir + "/" + Stem(aliasName), Stem(arg)});
        arg = alias;
        aliased = true;
    }
    return aliased;
}

bool CAliasRun::Prepare(RozodPlan& plan, const std::string& cwd)
{
    auto makeDir = [this] { return MakeDirectory(); };
    if (!plan.link && plan.sourceIndex >= 0) {
        if (IsCompilerSafeName(BaseName(plan.sdccArguments[plan.sourceIndex])) || !makeDir()) {
            return false;
        }
        return PrepareCompile(plan, cwd);
    }
    if (!plan.link) {
        return false;
    }
    // sdcc names the debug file of "fw.v2.hex" "fw.cdb" and then cannot open it: an output name
    // with more than one dot links under an alias too.
    const std::string outputName = BaseName(plan.Output());
    bool needed = !IsLinkerSafePath(plan.Output()) ||
                  std::count(outputName.begin(), outputName.end(), '.') > 1;
    for (int i : plan.objectIndices) {
        needed = needed || !IsLinkerSafePath(plan.sdccArguments[i]);
    }
    for (int i : plan.libraryIndices) {
        needed = needed || !IsLinkerSafePath(plan.sdccArguments[i].substr(2));
    }
    // The directory is created last, so a link that needs no alias leaves no trace on disk.
    return needed && makeDir() && PrepareLink(plan, cwd);
}

bool CAliasRun::PrepareCompile(RozodPlan& plan, const std::string& cwd)
{
    std::vector<std::string>& args = plan.sdccArguments;
    const std::string source = args[plan.sourceIndex];
    const std::string real = Absolute(source, cwd);
    const std::string aliasName = SanitizedName(BaseName(source));
    const std::string alias = Alias(real, aliasName);
    if (alias.empty()) {
        return false;
    }
    std::string outputDir = cwd;
    if (plan.outputIndex >= 0) {
        const std::string& o = args[plan.outputIndex];
        // An output ending in a slash names a directory; otherwise the directory part of the file
        // name is used.
        outputDir = o.back() == '/' ? Absolute(o.substr(0, o.size() - 1), cwd)
                                    : DirectoryOf(Absolute(o, cwd));
        args[plan.outputIndex] = m_dir + "/";
    } else {
        args.push_back("-o");
        args.push_back(m_dir + "/");
    }
    // This write through sourceIndex has to precede the insertion below, which shifts the
    // arguments by two places.
    args[plan.sourceIndex] = alias;
    // Quoted includes are looked up beside the alias: the source's own directory comes first.
    args.insert(args.begin(), {"-I", DirectoryOf(real)});
    m_moves.push_back({m_dir + "/" + Stem(aliasName), outputDir + "/" + Stem(BaseName(source))});
    m_rewrites.push_back({m_dir + "/" + Stem(aliasName), Stem(source)});
    return true;
}

bool CAliasRun::PrepareLink(RozodPlan& plan, const std::string& cwd)
{
    std::vector<std::string>& args = plan.sdccArguments;
    int n = 0;
    for (int i : plan.objectIndices) {
        const std::string object = args[i];
        // Numbered stems keep objects with the same file name in different directories apart:
        // a/x.rel and b/x.rel become o0.rel and o1.rel.
        const std::string stem = "o" + std::to_string(n++);
        const std::string realStem = Stem(Absolute(object, cwd));
        // The linker reads the debug records (.adb) and listing (.lst) beside each object.
        for (const char* companion : {".adb", ".lst"}) {
            if (Exists(realStem + companion)) {
                Alias(realStem + companion, stem + companion);
            }
        }
        const std::string alias = Alias(Absolute(object, cwd), stem + Extension(object));
        if (alias.empty()) {
            return false;
        }
        args[i] = alias;
        m_moves.push_back({m_dir + "/" + stem, realStem});
        m_rewrites.push_back({m_dir + "/" + stem, Stem(object)});
    }
    n = 0;
    bool aliasedLibrary = false;
    for (int i : plan.libraryIndices) {
        const std::string name = args[i].substr(2);
        // The first directory that has the file wins. "-lLibmy lib.a" becomes "-ll0.a"; a library
        // found in none of them keeps its argument.
        for (const std::string& dir : plan.libraryDirectories) {
            if (Exists(dir + "/" + name)) {
                const std::string stem = "l" + std::to_string(n++) + Extension(name);
                if (!Alias(dir + "/" + name, stem).empty()) {
                    args[i] = "-l" + stem;
                    aliasedLibrary = true;
                }
                break;
            }
        }
    }
    if (aliasedLibrary) {
        args.insert(args.begin(), {"-L", m_dir});
        // The two arguments inserted at the front move the output name along; a negative index,
        // meaning no output was given, stays as it is.
        plan.outputIndex += plan.outputIndex >= 0 ? 2 : 0;
    }
    std::string output = plan.Output();
    if (output.empty()) {
        output = args[plan.objectIndices.empty() ? 0 : plan.objectIndices.front()] + ".ihx";
        args.push_back("-o");
        args.push_back(m_dir + "/out.ihx");
        if (!plan.objectIndices.empty()) {
            // Without an output name the results go beside the first object, whose entry is the
            // first in m_moves.
            m_moves.push_back({m_dir + "/out", m_moves.front().second});
        }
        return true;
    }
    // For "fw.v2.hex" in /w the linker writes out.hex, and a debug file out.cdb then becomes
    // /w/fw.v2.cdb.
    args[plan.outputIndex] = m_dir + "/out" + Extension(output);
    m_moves.push_back({m_dir + "/out", Stem(Absolute(output, cwd))});
    m_rewrites.push_back({m_dir + "/out", Stem(output)});
    return true;
}

void CAliasRun::Finish()
{
    for (const std::string& name : FilesIn(m_dir)) {
        const std::string path = m_dir + "/" + name;
        // Links are the inputs. Moving one would put a link in place of the real file it points
        // to.
        if (IsSymlink(path)) {
            continue;
        }
        for (const auto& [aliasStem, realStem] : m_moves) {
            // The dot in the prefix keeps "o1" from matching o10.rst. It is left on the suffix, so
            // o1.rst becomes the real stem plus ".rst".
            const std::string prefix = BaseName(aliasStem) + ".";
            if (name.rfind(prefix, 0) == 0) {
                MoveFile(path, realStem + name.substr(prefix.size() - 1));
                break;
            }
        }
    }
}
