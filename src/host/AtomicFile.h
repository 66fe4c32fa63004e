#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace Host {

// What a save does when its path names something other than a regular file (or a link to one).
enum class ENonRegularFile {
    Refuse,        // files the suite keeps (workspaces, settings): the save fails, nothing changes
    WriteThrough,  // a path the user typed: a FIFO or a device receives the bytes itself
};

// Replaces a file's whole contents atomically: the bytes go to a temporary file beside it, every
// write is checked, the temporary is synced and only then renamed over the file. A crash, a full
// disk or any failed write leaves the previous file whole and no temporary behind. A symbolic link
// is followed (the file it names is replaced, the link stays); a directory is always refused.
// Returns false on failure with the reason in *error when given ("No space left on device", ...).
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         ENonRegularFile nonRegular = ENonRegularFile::Refuse);

// A process killed during a save leaves its temporary beside the file ("<name>.save-XXXXXX").
// Removes those of path that are older than minAgeSeconds (a younger one may belong to a save in
// progress elsewhere); returns how many went.
int RemoveStaleSaveTemporaries(const QString& path, int minAgeSeconds = 60);

// Test hook standing for a disk that fills up part-way: while set, each save asks it how many
// bytes reach the file before the disk is full; the writes then come up short and fail with
// ENOSPC as a real full disk does (an answer at or past the size fails when the file is synced).
// A negative answer lets the save succeed. Pass an empty function to remove it.
void SetAtomicWriteFaultForTesting(std::function<qint64(const QString& path)> fault);

enum class ReadOutcome { Read, Missing, Failed };

// Reads a whole regular file into *bytes. The file is opened without waiting and then checked
// as opened, so a FIFO or a device found at (or swapped into) the path is never read from and
// never blocks. Missing: no file by that name; Failed: *error says why ("not a regular file",
// "Permission denied", ...).
ReadOutcome ReadRegularFile(const QString& path, QByteArray* bytes, QString* error);

}  // namespace Host
