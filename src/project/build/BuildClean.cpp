/*
 * Works out which files a build could have left behind and deletes those found on disk. Expected
 * turns the project's sources, name and libraries into sets of path keys, one set per directory.
 * CleanCandidates lists those directories, without descending into subdirectories, and keeps the
 * files whose key is in the set; CleanProjectDirectory removes what it returns.
 */
#include "build/BuildClean.h"

#include "build/BatchText.h"
#include "host/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <set>

namespace {

const QStringList kSourceOutputs{"rel", "obj", "lst", "rst", "sym", "adb", "src", "d"};
const QStringList kProjectOutputs{"hex", "ihx", "map", "mem", "cdb", "exe", "lk",
                                  "lnk", "omf", "m51", "abs", "out", "objects", "settings"};
const QStringList kFixedNames{"comp.bat",  "link.bat",    "libcomp.bat",          "target_code.ihex",
                              "temp.hex",  "cdb_info",    "stab_info",            "symtab_info",
                              "omf_info",  "type.def",    "dis_info",             "dis_info2",
                              "compile_commands.json"};

// Cuts only the last extension: "a.b.c" gives "a.b". A name without a dot, or whose only dot comes
// first, stays whole.
QString BaseOf(const QString& path)
{
    const QString name = Host::FileNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return Host::DirectoryOf(path) + (dot <= 0 ? name : name.left(dot));
}

// For comparing only: the lower-cased path may not exist on a case-sensitive host, so deletion
// uses the path from the directory listing.
QString Key(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toLower();
}

// Every file Clean may delete, by lower-cased absolute path, grouped by directory.
std::map<QString, std::set<QString>> Expected(const CleanInputs& in)
{
    std::map<QString, std::set<QString>> expected;
    // The directory keeps its case because it is opened later; only the file's key is lowered.
    auto add = [&](const QString& path) {
        expected[QFileInfo(path).absolutePath()].insert(Key(path));
    };
    // Collected before the main loop, so that a `.c` source finds its `.asm` even when that is
    // listed after it.
    std::set<QString> sources;
    for (const QString& source : in.sourcePaths) {
        sources.insert(Key(source));
    }
    for (const QString& source : in.sourcePaths) {
        const bool c = BatchText::IsCSource(source);
        if (!c && !BatchText::IsAsmSource(source)) {
            continue;
        }
        const QString base = BaseOf(source);
        for (const QString& extension : kSourceOutputs) {
            add(base + "." + extension);
        }
        if (c && sources.count(Key(base + ".asm")) == 0) {
            add(base + ".asm");
        }
    }
    const QString p = in.projectDirectory;
    QStringList names{in.projectName};
    // "app.v1.2" also yields "app"; a leading dot is passed over, as it would yield an empty name.
    if (const qsizetype dot = in.projectName.indexOf(u'.'); dot > 0) {
        names << in.projectName.left(dot);
    }
    for (const QString& name : names) {
        add(p + name);
        for (const QString& extension : kProjectOutputs) {
            add(p + name + "." + extension);
        }
    }
    for (const QString& name : kFixedNames) {
        add(p + name);
    }
    for (const QString& library : in.libraryNames) {
        add(p + "Lib" + library + ".a");
    }
    if (in.libraryProject) {
        add(p + "Lib" + in.projectName + ".a");
    }
    // Has to follow every add: a project named "main.c" puts that very name in the set above.
    for (const QString& source : sources) {
        for (auto& [dir, files] : expected) {
            files.erase(source);  // a source is never output, whatever its name
        }
    }
    return expected;
}

}  // namespace

QStringList CleanCandidates(const CleanInputs& inputs)
{
    QStringList files;
    for (const auto& [directory, expected] : Expected(inputs)) {
        const QDir dir(directory);
        for (const QFileInfo& info :
             dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            // The System filter also lets in special files and broken links, which isFile() drops.
            if (info.isFile() && expected.count(Key(info.absoluteFilePath())) != 0) {
                files << info.absoluteFilePath();
            }
        }
    }
    return files;
}

QStringList CleanProjectDirectory(const CleanInputs& inputs)
{
    QStringList failed;
    for (const QString& file : CleanCandidates(inputs)) {
        if (!QFile::remove(file)) {
            failed << file;
        }
    }
    return failed;
}
