#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One project of a workspace: the main project or an attached library sub-project. Each lives in
// its own directory and is described by its workspace file <directory><name>.tvp. Of that file
// the record keeps only the source list and the library lists of the last load; everything else
// is read from the file when it is needed.
class CProjectRecord {
public:
    static inline const QString kExtension = QStringLiteral(".tvp");
    // Additions beyond these are refused (a file written elsewhere may hold more sources).
    static constexpr int kMaxSources = 100;
    static constexpr int kMaxLibraries = 100;

    // A record without a name stands for no project: file operations on it do nothing.
    bool IsSet() const { return !m_name.isEmpty(); }

    // <directory><name>.tvp, in the letter case the file system has when the file exists.
    QString WorkspaceFile() const;
    // The file a source entry names (a bare name lies in the project directory).
    QString SourcePath(const QString& entry) const;
    // <directory><hex file name>: the image the build writes and the debugger downloads.
    QString HexPath() const { return m_directory + m_hexFileName; }

    QString m_name;
    QString m_directory;  // absolute, ends with the separator
    QString m_hexFileName;
    QStringList m_sources;  // section `source file`, in file order
    // Section `HaveLibrary`, one entry per attached library, and that library's record.
    QStringList m_libPaths;         // <lib dir><lib name>.a
    QStringList m_libProjectPaths;  // <lib dir><lib name>.tvp
    QStringList m_libProjectNames;  // <lib name>
    std::vector<CProjectRecord> m_libraries;
};
