#pragma once

#include "host/ProfileFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// One edit of a workspace file: loaded once, changed in memory, written back in one atomic
// replacement, so an interrupted write leaves the previous file whole.
class CProfileEdit {
public:
    explicit CProfileEdit(const QString& path);

    CProfileFile& File() { return m_file; }
    const CProfileFile& File() const { return m_file; }
    const QString& Path() const { return m_file.Path(); }
    // False when the file exists but could not be read (the profile is then empty).
    bool Readable() const { return m_readable; }

    // Writes the file when the edit changed it. False when the write failed, or when the file
    // exists but could not be read: it is then never replaced by a profile that lost the rest.
    bool Commit();

private:
    CProfileFile m_file;
    bool m_readable;
    QByteArray m_before;
};

// The numbered lists of a workspace file: a `count` key and the entries numbered from
// `firstKey` (1 for sources, watch, breakpoints and bookmarks; 0 for the others). Counts are
// read as decimal and bounded by the keys the section really holds, so a damaged or hostile
// count cannot make a reader loop for long.
namespace NumberedSection {

inline const QString kCount = QStringLiteral("count");

// Where `count` stands against the entries, which decides the line order of the file. Sources,
// watch, bookmarks and the other lists write `count` first and keep it where it stands; the
// open-file list writes each entry before `count` and moves `count` behind a rewritten list.
enum class CountOrder { CountFirst, EntriesFirst };

int ReadCount(const CProfileFile& file, const QString& section);
// Entries firstKey..firstKey+count-1, missing ones as empty texts.
QStringList ReadEntries(const CProfileFile& file, const QString& section, int firstKey);
// Appends one entry and raises `count`, writing them in the given order.
void Append(CProfileFile& file, const QString& section, const QString& text, int firstKey,
            CountOrder order = CountOrder::CountFirst);
// Removes the first entry equal to `text` from a list numbered from 1; the last entry fills the
// hole, so the list keeps no gap. False (and nothing changed) when no entry matched.
bool RemoveFirst(CProfileFile& file, const QString& section, const QString& text);
// Deletes the entries firstKey..firstKey+count-1 and writes `entries` in their place, then
// `count`: in place with CountFirst, deleted with the entries and written after them with
// EntriesFirst.
void Rewrite(CProfileFile& file, const QString& section, const QStringList& entries, int firstKey,
             CountOrder order = CountOrder::CountFirst);

}  // namespace NumberedSection
