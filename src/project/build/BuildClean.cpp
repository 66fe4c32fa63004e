/*
 * Deletes build products from the project directory, choosing them by name. The candidates are
 * collected in full before the first removal, so they can also be listed without deleting
 * anything. Only the directory itself is searched, not its subdirectories.
 */
#include "build/BuildClean.h"

#include "host/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Entries are lower case and without a dot, because they are compared with the lower-cased text
// after a name's first dot.
const QStringList kExtensions{"exe", "lst", "bat", "rel", "out", "src", "map", "adb", "obj",
                              "rst", "sym", "m51", "mem", "omf", "hex", "cdb", "lnk", "lk"};
const QStringList kNames{"cdb_info", "stab_info", "symtab_info", "omf_info",
                         "type.def", "dis_info",  "dis_info2"};

bool IsSource(const QFileInfo& file, const QStringList& sourcePaths)
{
    // Canonical paths resolve links and relative parts, so two spellings of one file compare
    // equal. A source that does not exist gives an empty path and matches no listed file.
    const QString path = file.canonicalFilePath();
    for (const QString& source : sourcePaths) {
        if (Host::SameNameIgnoringCase(QFileInfo(source).canonicalFilePath(), path)) {
            return true;
        }
    }
    return false;
}

bool IsBuildOutput(const QFileInfo& file, const QString& projectName,
                   const QStringList& sourcePaths)
{
    const QString lower = file.fileName().toLower();
    // "main.lst" is taken, but "main.v2.lst" has the extension "v2.lst" and stays.
    const qsizetype dot = lower.indexOf(u'.');
    if (dot >= 0 && kExtensions.contains(lower.mid(dot + 1))) {
        return true;
    }
    if (kNames.contains(lower) || lower == projectName.toLower()) {
        return true;
    }
    // An .asm file can be compiler output or a source of the project, so this is the one extension
    // for which the source list is consulted.
    return lower.endsWith(u".asm") && !IsSource(file, sourcePaths);
}

}  // namespace

QStringList CleanCandidates(const QString& projectDirectory, const QString& projectName,
                            const QStringList& sourcePaths)
{
    QStringList files;
    const QDir dir(projectDirectory);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (info.isFile() && IsBuildOutput(info, projectName, sourcePaths)) {
            files << info.absoluteFilePath();
        }
    }
    return files;
}

QStringList CleanProjectDirectory(const QString& projectDirectory, const QString& projectName,
                                  const QStringList& sourcePaths)
{
    QStringList failed;
    for (const QString& file : CleanCandidates(projectDirectory, projectName, sourcePaths)) {
        // A file that cannot be removed is noted and the loop goes on, so an empty result means
        // that every candidate was deleted.
        if (!QFile::remove(file)) {
            failed << file;
        }
    }
    return failed;
}
