#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A private-profile (INI) file: "[section]" header lines and "key=value" lines.
//  - sections and keys match without regard to ASCII case; the first matching section is the one
//    used, and within it the first matching key;
//  - a write replaces an existing key's value in place, else appends the key at the end of its
//    section, else appends the section at the end of the file (right after the last line, as the
//    Windows profile functions do, so a file written key by key has no blank lines);
//  - writing a key without a value deletes it; a whole section can be deleted;
//  - a read of a missing key gives the default; values come back trimmed of ASCII blanks and at
//    most kMaxValueLength characters long;
//  - every save replaces the file atomically.
// Line breaks inside a written value or key would split it into lines that read back as other
// keys or sections, so they are written as blanks.
//
// The file is kept as the bytes it was read from, so it keeps the encoding and line ends of the
// program that wrote it (Windows programs write their ANSI code page, or UTF-16, with CRLF):
//  - lines a write does not touch are written back byte for byte, their line ends and a
//    byte-order mark included; writing a key's current value leaves its line as it was;
//  - lines a write adds end like the file's first line (CRLF in a new file);
//  - 8-bit files: each section name, key and value is decoded on its own, as UTF-8 when its bytes
//    are valid UTF-8, else one Latin-1 character per byte. A Windows (ANSI) file thus reads as
//    Latin-1, and UTF-8 paths in a file that holds one ANSI byte elsewhere still read as the
//    paths they are;
//  - text written into an 8-bit file takes the file's encoding: UTF-8 when the whole file is valid
//    UTF-8 (pure ASCII and new files included) or starts with the UTF-8 byte-order mark; else
//    (ANSI) Latin-1, except text that Latin-1 cannot hold or whose Latin-1 bytes would read back
//    as UTF-8, which is written in UTF-8. Either way a written text reads back as that text;
//  - UTF-16 files, recognised by their byte-order mark or, without one, by a first character in
//    ASCII, are read as UTF-16 and written back in UTF-16 with the same byte order;
//  - a UTF-16 file with an odd number of bytes or an unpaired surrogate, and a UTF-32 file, are
//    refused: Load() fails with the reason in LoadError() and Save() never replaces the file.
class CProfileFile {
public:
    static constexpr int kMaxValueLength = 299;

    enum class Encoding { Utf8, Ansi, Utf16LE, Utf16BE };

    explicit CProfileFile(QString path);

    // Reads the file; a missing, unreadable or refused file gives an empty profile (false
    // returned). Only regular files are read, so a FIFO or a device never blocks the caller.
    bool Load();
    // Why the last Load() or LoadBytes() found nothing to read: empty when the file was read or
    // does not exist, else the reason in the user's words ("not a regular file", "Permission
    // denied", "malformed UTF-16 text (odd number of bytes)", ...).
    const QString& LoadError() const { return m_loadError; }
    // Takes the profile from bytes as a file would hold them.
    void LoadBytes(const QByteArray& bytes);
    // Writes the whole profile atomically; false when the file could not be replaced, or when
    // the last load found a file it could not read (that file is never replaced).
    bool Save() const;

    QString Read(const QString& section, const QString& key, const QString& def = QString()) const;
    bool Contains(const QString& section, const QString& key) const;
    void Write(const QString& section, const QString& key, const std::optional<QString>& value);
    void DeleteSection(const QString& section);
    // Keys of a section in file order (their own spelling).
    QStringList Keys(const QString& section) const;
    bool HasSection(const QString& section) const;

    const QString& Path() const { return m_path; }
    // The encoding the file was read in, which new text is written in.
    Encoding TextEncoding() const { return m_encoding; }
    QByteArray ToBytes() const;

    // One-call forms that read (and for writes, rewrite) the file each time, as the workspace
    // and settings operations do. Writes return false when the file could not be replaced; a
    // write that changes nothing leaves the file alone.
    static QString ReadString(const QString& path, const QString& section, const QString& key,
                              const QString& def = QString());
    static bool WriteString(const QString& path, const QString& section, const QString& key,
                            const std::optional<QString>& value);
    static bool RemoveSection(const QString& path, const QString& section);

private:
    enum class Kind { Section, Key, Other };
    struct Line {
        Kind kind;
        QByteArray text;  // the line as it stands in the file, without its line end (UTF-8
                          // for a UTF-16 file)
        QByteArray end;   // "\r\n", "\n", or empty for a last line without one
        QString name;     // section or key name, trimmed and decoded
    };
    struct Range {
        std::size_t header;  // index of the section header
        std::size_t end;     // one past its last line
    };

    void Reset();
    bool DecodeFile(const QByteArray& bytes, QByteArray* text);
    void Parse(const QByteArray& text);
    static void Classify(Line& line);
    Line MakeLine(const QByteArray& text) const;
    QByteArray EncodeText(const QString& text) const;
    std::optional<Range> FindSection(const QString& section) const;
    std::optional<std::size_t> FindKey(const Range& range, const QString& key) const;
    static QString ValueOf(const Line& line);

    QString m_path;
    QString m_loadError;
    bool m_refused = false;  // the last load found a file it could not read
    Encoding m_encoding = Encoding::Utf8;
    QByteArray m_byteOrderMark;
    QByteArray m_newline = "\r\n";
    std::vector<Line> m_lines;
};
