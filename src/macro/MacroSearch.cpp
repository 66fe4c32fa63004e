/*
 * Finds the next workspace file in a directory tree, continuing after the one found before. One
 * recursive walk takes its listings from a callback and stops at the first file taken. The resume
 * point is the caller's `lastFound`: the walk empties it when it meets that path, but does not
 * store the new match there, so the caller has to do that before the next search.
 */
#include "macro/MacroSearch.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

const QString kWorkspacePattern = QStringLiteral("*.tvp");

bool IsWorkspaceName(const QString& name, const QStringList& extensions)
{
    // The first dot counts, not the last: "demo.tvp" matches, while "demo.v2.tvp" has the
    // extension "v2.tvp" and does not.
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0) {
        return false;
    }
    const QString extension = name.mid(dot + 1);
    for (const QString& wanted : extensions) {
        if (extension.compare(wanted, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

class CWorkspaceWalk {
public:
    CWorkspaceWalk(QString& lastFound, const MacroDirectoryLister& lister)
        : m_lastFound(lastFound),
          m_lister(lister),
          m_extensions(PatternExtensions(kWorkspacePattern))
    {}

    // True when a file was taken (into m_taken), which ends the walk.
    bool Walk(const QString& directory)
    {
        for (const MacroDirectoryEntry& entry : m_lister(directory)) {
            if (entry.name.isEmpty() || entry.name == u"." || entry.name == u"..") {
                continue;
            }
            // Plain joining, so `directory` must end with the separator. The recursive call below
            // adds it for each subdirectory.
            const QString path = directory + entry.name;
            if (entry.isDirectory) {
                if (Walk(path + u'/')) {
                    return true;
                }
            } else if (entry.isFile && IsWorkspaceName(entry.name, m_extensions) && Take(path)) {
                return true;
            }
        }
        return false;
    }

    QString m_taken;

private:
    // With matches a, b and c and `lastFound` set to a, meeting a only empties it, and b is then
    // taken. Paths are compared as exact text, so the root must be spelled as in the earlier
    // search. If the path is not met, nothing is taken and `lastFound` stays as it was.
    bool Take(const QString& path)
    {
        if (m_lastFound.isEmpty()) {
            m_taken = path;
            return true;
        }
        if (path == m_lastFound) {
            m_lastFound.clear();
        }
        return false;
    }

    QString& m_lastFound;
    const MacroDirectoryLister& m_lister;
    QStringList m_extensions;
};

}  // namespace

std::vector<MacroDirectoryEntry> ListDirectoryInFileSystemOrder(const QString& directory)
{
    std::vector<MacroDirectoryEntry> entries;
    QDirIterator it(directory,
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // A link to a file still counts as a file, since isFile follows links. A broken link is
        // neither kind, and the walk passes over it.
        entries.push_back({info.fileName(), info.isDir() && !info.isSymLink(), info.isFile()});
    }
    return entries;
}

QStringList PatternExtensions(const QString& pattern)
{
    QStringList extensions;
    QString word;
    // The added ";" closes the last word, which would otherwise be lost. "*.tvp;*.TXT" gives "tvp"
    // and "txt".
    for (const QChar c : pattern + u';') {
        if (c == u';' || c == u' ' || c == u'.' || c == u'*') {
            if (!word.isEmpty()) {
                extensions << word.toLower();
            }
            word.clear();
        } else {
            word += c;
        }
    }
    return extensions;
}

QString FindWorkspaceFile(const QString& root, QString& lastFound,
                          const MacroDirectoryLister& lister)
{
    CWorkspaceWalk walk(lastFound, lister);
    walk.Walk(root);
    return walk.m_taken;
}
