#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A private-profile (INI) file: "[section]" header lines and "key=value" lines.
//  - sections and keys match without regard to case; the first matching section is the one used;
//  - a write replaces an existing key's value in place, else appends the key at the end of its
//    section, else appends the section at the end of the file (right after the last line, as the
//    Windows profile functions do, so a file written key by key has no blank lines);
//  - writing a key without a value deletes it; a whole section can be deleted;
//  - a read of a missing key gives the default; values come back trimmed and at most
//    kMaxValueLength characters long;
//  - files are read with CRLF or LF line ends and written with CRLF, so a file moves between
//    Windows and this host unchanged; every save replaces the file atomically.
// Line breaks inside a written value or key would split it into lines that read back as other
// keys or sections, so they are written as blanks.
class CProfileFile {
public:
    static constexpr int kMaxValueLength = 299;

    explicit CProfileFile(QString path);

    // Reads the file; a missing or unreadable file gives an empty profile (false returned).
    // Only regular files are opened, so a FIFO or a device never blocks the caller.
    bool Load();
    // Why the last Load() found nothing to read: empty when the file was read or does not exist,
    // else the reason in the user's words ("not a regular file", "Permission denied", ...).
    const QString& LoadError() const { return m_loadError; }
    // Takes the profile from bytes as a file would hold them.
    void LoadBytes(const QByteArray& bytes);
    // Writes the whole profile atomically; false when the file could not be replaced.
    bool Save() const;

    QString Read(const QString& section, const QString& key, const QString& def = QString()) const;
    bool Contains(const QString& section, const QString& key) const;
    void Write(const QString& section, const QString& key, const std::optional<QString>& value);
    void DeleteSection(const QString& section);
    // Keys of a section in file order (their own spelling).
    QStringList Keys(const QString& section) const;
    bool HasSection(const QString& section) const;

    const QString& Path() const { return m_path; }
    QByteArray ToBytes() const;

    // One-call forms that read (and for writes, rewrite) the file each time, as the workspace
    // and settings operations do. Writes return false when the file could not be replaced.
    static QString ReadString(const QString& path, const QString& section, const QString& key,
                              const QString& def = QString());
    static bool WriteString(const QString& path, const QString& section, const QString& key,
                            const std::optional<QString>& value);
    static bool RemoveSection(const QString& path, const QString& section);

private:
    enum class Kind { Section, Key, Other };
    struct Line {
        Kind kind;
        QString text;  // the line as it stands in the file
        QString name;  // section or key name, trimmed
    };
    struct Range {
        std::size_t header;  // index of the section header
        std::size_t end;     // one past its last line
    };

    void Parse(const QString& text);
    std::optional<Range> FindSection(const QString& section) const;
    std::optional<std::size_t> FindKey(const Range& range, const QString& key) const;
    static QString ValueOf(const Line& line);

    QString m_path;
    QString m_loadError;
    std::vector<Line> m_lines;
};
