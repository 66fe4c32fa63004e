#include "build/BuildBackup.h"

#include "host/Paths.h"
#include "settings/ToolchainProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Where a file goes in the backup folder: its path relative to the project directory, so that
// same-named files of different directories stay apart; a file outside the project keeps its
// whole path under "outside/".
QString PlaceInBackup(const QString& file, const QString& projectDirectory)
{
    const QString absolute = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    const QString relative = QDir(projectDirectory).relativeFilePath(absolute);
    if (!relative.startsWith(QStringLiteral("../")) && !QDir::isAbsolutePath(relative)) {
        return relative;
    }
    QString path = absolute;
    path.remove(u':');
    while (path.startsWith(u'/')) {
        path.remove(0, 1);
    }
    return QStringLiteral("outside/") + path;
}

// The first symbolic link on the way from P + "Backup" down to path (path itself included), or
// empty. A link there would make the copies land wherever it points, outside the project.
QString FirstLinkOnTheWay(const QString& projectDirectory, const QString& path)
{
    const QString root = projectDirectory + QStringLiteral("Backup");
    QString walked = root;
    const QStringList below = path.mid(root.size()).split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = -1; i < below.size(); ++i) {
        if (i >= 0) {
            walked += u'/' + below[i];
        }
        if (QFileInfo(walked).isSymLink()) {
            return walked;
        }
    }
    return QString();
}

QString RefusedLink(const QString& link)
{
    return QStringLiteral("%1 (a symbolic link: not followed)").arg(link);
}

// Copies one file; on failure returns what could not be backed up (the file, or the link that
// was in the way).
QString CopyOver(const QString& from, const QString& folder, const QString& projectDirectory)
{
    const QString to = folder + PlaceInBackup(from, projectDirectory);
    const QString link = FirstLinkOnTheWay(projectDirectory, to);
    if (!link.isEmpty()) {
        return RefusedLink(link);
    }
    if (!QDir().mkpath(QFileInfo(to).absolutePath())) {
        return from;
    }
    if (QFileInfo(to).isFile()) {
        QFile::remove(to);
    }
    return QFile::copy(from, to) ? QString() : from;
}

}  // namespace

QString BackupFolder(const QString& projectDirectory, const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // The arg calls apply to the literal only, so a "%1" in the project directory is left alone.
    // Padding with zeros turns 7 March 2024, 9:05 into "2024_03_07_09_05".
    return projectDirectory + QStringLiteral("Backup/%1_%2_%3_%4_%5/")
                                  .arg(d.year(), 4, 10, QChar(u'0'))
                                  .arg(d.month(), 2, 10, QChar(u'0'))
                                  .arg(d.day(), 2, 10, QChar(u'0'))
                                  .arg(t.hour(), 2, 10, QChar(u'0'))
                                  .arg(t.minute(), 2, 10, QChar(u'0'));
}

QString MakeBackup(const BackupRequest& r, QStringList* failed)
{
    if (r.type != kBackupOutput && r.type != kBackupAll) {
        return QString();
    }
    const QString folder = BackupFolder(r.projectDirectory, r.when);
    const QString link = FirstLinkOnTheWay(r.projectDirectory, folder);
    if (!link.isEmpty() || !QDir().mkpath(folder)) {
        if (failed != nullptr) {
            *failed << (link.isEmpty() ? folder : RefusedLink(link));
        }
        return QString();
    }
    QStringList files{r.hexPath};
    if (r.type == kBackupAll) {
        files << r.sourcePaths << r.workspaceFile;
    }
    for (const QString& file : files) {
        const QString notCopied = CopyOver(file, folder, r.projectDirectory);
        if (!notCopied.isEmpty() && failed != nullptr) {
            *failed << notCopied;
        }
    }
    return folder;
}
