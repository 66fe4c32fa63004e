/*
 * Finds the suite's directories from environment variables with built-in fallbacks, and takes
 * apart or matches paths by text. Directory results pass through one helper that ends them with
 * the separator, so callers can append a file name directly. Only the case-insensitive lookup and
 * the system directory touch the disk.
 */
#include "host/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Host {

namespace {

QString FromEnvironment(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

}  // namespace

QString WithTrailingSeparator(const QString& directory)
{
    if (directory.isEmpty() || directory.endsWith(kSeparator)) {
        return directory;
    }
    return directory + kSeparator;
}

QString SystemDirectory()
{
    QString dir = FromEnvironment("KORVAN_SYSTEM_DIR");
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/korvan";
    }
    QDir().mkpath(dir);
    // The separator is added last because cleanPath strips a trailing one.
    return WithTrailingSeparator(QDir::cleanPath(dir));
}

QString InstallRoot()
{
    QString root = FromEnvironment("KORVAN_ROOT");
    if (root.isEmpty()) {
        // Programs live in <root>/bin; a test program elsewhere in the build tree falls back
        // to the directory above its own.
        QString appDir = QCoreApplication::instance() != nullptr
                             ? QCoreApplication::applicationDirPath()
                             : QDir::currentPath();
        // dir() of the program's directory is its parent: /opt/suite/bin gives /opt/suite.
        root = QFileInfo(appDir).dir().absolutePath();
    }
    return WithTrailingSeparator(QDir::cleanPath(root));
}

QString DefaultKeilDirectory()
{
    const QString dir = FromEnvironment("KEIL_ROOT");
    return WithTrailingSeparator(dir.isEmpty() ? QStringLiteral("/opt/keil/c51/bin") : dir);
}

QString ToHostPath(const QString& path)
{
    QString out = path;
    out.replace(u'\\', kSeparator);
    return out;
}

bool HasDriveLetter(const QString& path)
{
    // A bare "C:" counts, while "C:file" does not. The size tests come first, so no index runs
    // past the end.
    return path.size() >= 2 && path[1] == u':' && path[0].isLetter() &&
           (path.size() == 2 || path[2] == u'\\' || path[2] == u'/');
}

QString FileNameOf(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    // Without a separator cut is -1, so the whole path is returned; "a/b\c.txt" gives "c.txt".
    return path.mid(cut + 1);
}

QString DirectoryOf(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : path.left(cut + 1);
}

bool SameNameIgnoringCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString ResolveCaseInsensitive(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path)) {
        return path;
    }
    const bool absolute = path.startsWith(kSeparator);
    const QStringList parts = path.split(kSeparator, Qt::SkipEmptyParts);
    QString current = absolute ? QString(kSeparator) : QString();
    for (const QString& part : parts) {
        const QString exact = current.isEmpty() ? part : WithTrailingSeparator(current) + part;
        // An exact match wins over other spellings. "." and ".." are taken as they stand because
        // the listing below leaves them out.
        if (QFileInfo::exists(exact) || part == u"." || part == u"..") {
            current = exact;
            continue;
        }
        QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
        const QStringList entries = dir.entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        auto match = std::find_if(entries.begin(), entries.end(), [&](const QString& entry) {
            return SameNameIgnoringCase(entry, part);
        });
        if (match == entries.end()) {
            // One unmatched component gives up the whole search, so a half-corrected path is never
            // returned.
            return path;
        }
        // The search goes on below the spelling found on disk: with /src/main.c present,
        // "/Src/MAIN.c" becomes "/src" and then "/src/main.c".
        current = current.isEmpty() ? *match : WithTrailingSeparator(current) + *match;
    }
    return current;
}

}  // namespace Host
