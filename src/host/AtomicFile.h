#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace Host {

// Replaces a file's whole contents atomically (a temporary file beside it, then a rename):
// a crash, a full disk or any failed write leaves the previous file whole and no temporary
// behind. Returns false on failure with the reason in *error when given.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Test hook standing for a write that fails part-way (disk full, crash): while set, each atomic
// write asks it how many bytes reach the temporary file before the failure; a negative answer
// lets the write succeed. Pass an empty function to remove it.
void SetAtomicWriteFaultForTesting(std::function<qint64(const QString& path)> fault);

enum class ReadOutcome { Read, Missing, Failed };

// Reads a whole regular file into *bytes. The file is opened without waiting and then checked
// as opened, so a FIFO or a device found at (or swapped into) the path is never read from and
// never blocks. Missing: no file by that name; Failed: *error says why ("not a regular file",
// "Permission denied", ...).
ReadOutcome ReadRegularFile(const QString& path, QByteArray* bytes, QString* error);

}  // namespace Host
