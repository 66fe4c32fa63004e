#pragma once

#include <QString>
#include <QStringList>

// A most-recently-used list of paths kept in the per-user profile: one section, entries named by
// a format with the 1-based position ("RTS%1"), most recent first. Entries keep their positions
// as read, so an entry may be empty.
class CRecentList {
public:
    CRecentList(QString profilePath, QString section, QString entryFormat, int size,
                int displayLength);

    // False when the profile exists but cannot be read (ReadError() says why); the list then
    // keeps the entries it had.
    bool ReadList();
    const QString& ReadError() const { return m_readError; }
    // Replaces the list in the profile in one atomic write; a profile that cannot be read is
    // left alone (false).
    bool WriteList() const;
    // Puts the path first, dropping an earlier occurrence or else the oldest entry.
    void Add(const QString& path);
    // Drops an entry; the later ones move up.
    void Remove(int index);

    int Size() const { return m_size; }
    QString Entry(int index) const { return m_entries.value(index); }
    // The entry shortened to the display length for the menu.
    QString DisplayName(int index) const;
    const QString& ProfilePath() const { return m_profilePath; }

private:
    QString m_profilePath;
    QString m_section;
    QString m_entryFormat;
    int m_size;
    int m_displayLength;
    QString m_readError;
    QStringList m_entries;
};
