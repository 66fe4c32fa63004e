/*
 * Turns stored or typed path texts into host paths and derives object file names from sources.
 * Texts first pass through Host::ToHostPath, because the later steps look for the host's
 * separator. Apart from looking up what exists, nothing here touches the disk.
 */
#include "workspace/WorkspacePaths.h"

#include "host/Paths.h"
#include "settings/ToolchainProfile.h"

#include <QDir>
#include <QFileInfo>

namespace WorkspacePaths {

bool IsBareName(const QString& text)
{
    return !text.contains(u'/') && !text.contains(u'\\');
}

QString Resolve(const QString& projectDirectory, const QString& stored)
{
    const QString host = Host::ToHostPath(stored);
    if (host.isEmpty()) {
        return host;
    }
    const bool drive = Host::HasDriveLetter(host);
    // A drive letter is tested for separately because "C:/x" does not start with the separator and
    // would pass for a relative path.
    if (!drive && !host.startsWith(Host::kSeparator)) {
        return HostFile(projectDirectory + host);
    }
    if (!drive) {
        return HostFile(host);
    }
    if (QFileInfo::exists(host)) {
        return QDir::cleanPath(host);
    }
    // Never resolved against the current directory: "C:/x" is not a relative path here.
    return HostFile(projectDirectory + Host::FileNameOf(host));
}

QString AbsoluteDirectory(const QString& directory)
{
    QString host = Host::ToHostPath(directory);
    if (host.isEmpty()) {
        host = QDir::currentPath();
    }
    // cleanPath drops a trailing separator, so it is added last.
    return Host::WithTrailingSeparator(QDir::cleanPath(QDir::current().absoluteFilePath(host)));
}

Location SplitLocation(const QString& entry)
{
    const qsizetype colon = entry.lastIndexOf(u':');
    if (colon < 0) {
        return {entry, QString(), false};
    }
    // "main.c:12" gives "main.c" and "12"; "main.c:" still has a line, but an empty one.
    return {entry.left(colon), entry.mid(colon + 1), true};
}

QString ObjectFileOf(const QString& sourcePath, int compilerStyle)
{
    const QString name = Host::FileNameOf(sourcePath);
    // The dot is sought in the file name only, so "/p.v2/main" gives "/p.v2/main.rel".
    const qsizetype dot = name.lastIndexOf(u'.');
    return Host::DirectoryOf(sourcePath) + (dot <= 0 ? name : name.left(dot)) +
           (compilerStyle == kStyleKeil ? QStringLiteral(".obj") : QStringLiteral(".rel"));
}

QString HostFile(const QString& path)
{
    return Host::ResolveCaseInsensitive(QDir::cleanPath(Host::ToHostPath(path)));
}

bool IsInside(const QString& directory, const QString& path)
{
    const QString dir = Host::WithTrailingSeparator(QDir::cleanPath(directory));
    const QString clean = QDir::cleanPath(path);
    // The closing separator keeps "/p/library/x" from counting as inside "/p/lib". The size test
    // excludes the directory itself.
    return !dir.isEmpty() && clean.startsWith(dir) && clean.size() > dir.size();
}

}  // namespace WorkspacePaths
