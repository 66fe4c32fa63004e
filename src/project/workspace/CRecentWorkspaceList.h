#pragma once

#include <QString>
#include <QStringList>

// The five most recently opened workspace files, kept in the per-user profile under the section
// "Recently Workspace List" as "RTS1".."RTS5". Entries keep their positions as read, so an entry
// may be empty.
class CRecentWorkspaceList {
public:
    static constexpr int kSize = 5;
    static constexpr int kDisplayLength = 30;
    static inline const QString kSection = QStringLiteral("Recently Workspace List");
    static inline const QString kEntryFormat = QStringLiteral("RTS%1");

    explicit CRecentWorkspaceList(QString profilePath);

    // False when the profile exists but cannot be read (ReadError() says why); the list then
    // keeps the entries it had.
    bool ReadList();
    const QString& ReadError() const { return m_readError; }
    // Replaces the list in the profile in one atomic write; a profile that cannot be read is
    // left alone (false).
    bool WriteList() const;
    // Puts the path first, dropping an earlier occurrence or else the oldest entry.
    void Add(const QString& path);

    QString Entry(int index) const { return m_entries.value(index); }
    // The entry shortened to kDisplayLength characters for the menu.
    QString DisplayName(int index) const;
    const QString& ProfilePath() const { return m_profilePath; }

private:
    QString m_profilePath;
    QString m_readError;
    QStringList m_entries;
};
