/*
 * Copies the results of a build, and on request its sources, into a folder named after the time of
 * the build. The type is checked before anything is created, so a type that copies nothing leaves
 * no empty folder behind. A file that fails is noted and the rest are still copied, so a returned
 * folder does not mean that the backup is complete; `failed` tells that.
 */
#include "build/BuildBackup.h"

#include "host/Paths.h"
#include "settings/ToolchainProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool CopyOver(const QString& from, const QString& folder)
{
    const QString to = folder + Host::FileNameOf(from);
    if (QFileInfo(to).isFile()) {
        // QFile::copy does not overwrite, so an existing copy has to go first. This happens when
        // two builds fall in the same minute and share a folder.
        QFile::remove(to);
    }
    return QFile::copy(from, to);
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
    if (!QDir().mkpath(folder)) {
        if (failed != nullptr) {
            *failed << folder;
        }
        return QString();
    }
    QStringList files{r.hexPath};
    if (r.type == kBackupAll) {
        files << r.sourcePaths << r.workspaceFile;
    }
    for (const QString& file : files) {
        if (!CopyOver(file, folder) && failed != nullptr) {
            *failed << file;
        }
    }
    return folder;
}
