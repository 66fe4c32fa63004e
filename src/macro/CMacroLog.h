#pragma once

#include <QString>

// The macro log file: every executed command and every failure, appended as they happen, so
// the file is complete up to the last line even when the IDE is killed. Writing is best effort:
// a log that cannot be written never stops a macro.
class CMacroLog {
public:
    // `path` empty: <system directory>/macro.txt.
    explicit CMacroLog(const QString& path = QString());

    // Deletes the file (a macro starts a fresh log).
    void Clear();
    // Appends the text at the end of the file, creating it when missing.
    void Append(const QString& text);

    const QString& Path() const { return m_path; }

private:
    QString m_path;
};
