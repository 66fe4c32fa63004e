#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The timestamped copies a successful build leaves in P + "Backup/": backup type 5 copies the
// HEX file, type 6 also every source of the main project and the workspace file; type 4 (and
// anything else) copies nothing. Files already in the folder are overwritten.
struct BackupRequest {
    int type = 4;
    QString projectDirectory;  // ends with the separator
    QString hexPath;
    QStringList sourcePaths;
    QString workspaceFile;
    QDateTime when;  // local time
};

// P + "Backup/YYYY_MM_DD_hh_mm/".
QString BackupFolder(const QString& projectDirectory, const QDateTime& when);

// Makes the backup; returns the folder, or empty when nothing was made. Files that cannot be
// copied are listed in *failed when given. A symbolic link at or below P + "Backup" is never
// followed: what it would take is listed as "LINK (a symbolic link: not followed)".
QString MakeBackup(const BackupRequest& request, QStringList* failed = nullptr);
