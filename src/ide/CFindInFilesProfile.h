#pragma once

#include <QString>
#include <QStringList>

// The Find in Files dialog's options and histories in the per-user profile (brisolt.ini),
// section "FindInFiles": the four option keys (each "0" or "1", default 1), and the lists
// "Find%d", "Types%d" and "Folder%d" with 0 to 9, most recent first ("*.*" when Types0 is
// missing). Lists are read up to their first missing entry, so they have no holes.
class CFindInFilesProfile {
public:
    static inline const QString kSection = QStringLiteral("FindInFiles");
    static constexpr int kHistoryLength = 10;

    struct Options {
        bool matchCase = true;
        bool subFolders = true;
        bool wholeWord = true;
        bool nextPane = true;
    };

    // What the dialog shows and gives back on "Find": the options, the three fields' texts and
    // the entries of their lists.
    struct State {
        Options options;
        QStringList finds;
        QStringList types;
        QStringList folders;
    };

    explicit CFindInFilesProfile(QString path);

    // The stored state; each list is also the field's initial text (its first entry).
    State Load() const;
    // "Find": the four options; each field's text as entry 0; then the list's other entries,
    // leaving out those equal to the field's text, as entries 1, 2, ... (at most ten in all).
    // Entries left over from a longer list are removed. False when the file could not be written.
    bool SaveOnFind(const Options& options, const QString& findText, const QStringList& finds,
                    const QString& typesText, const QStringList& types, const QString& folderText,
                    const QStringList& folders) const;

    // The list as it is stored after "Find" with `text` in the field.
    static QStringList History(const QString& text, const QStringList& entries);

    const QString& Path() const { return m_path; }

private:
    QString m_path;
};
