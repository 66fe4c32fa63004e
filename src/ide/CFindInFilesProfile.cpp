/*
 * Maps one section of a profile file to the dialog's options and three histories, and back again.
 * Load and SaveOnFind each build their own CProfileFile from m_path, so no state is kept between
 * calls and each Load reads the file afresh. SaveOnFind loads first, changes the keys on that
 * loaded copy and then saves it in one go. Each list passes through History before it is stored,
 * which sets the order and the length that ReadList relies on.
 */
#include "ide/CFindInFilesProfile.h"

#include "host/ProfileFile.h"

namespace {

const QString kMatchCase = QStringLiteral("MatchCase");
const QString kSubFolders = QStringLiteral("SubFolders");
const QString kWholeWord = QStringLiteral("Wholewordonly");
const QString kNextPane = QStringLiteral("NextPane");
const QString kFind = QStringLiteral("Find%1");
const QString kTypes = QStringLiteral("Types%1");
const QString kFolder = QStringLiteral("Folder%1");

// Text that does not parse as a number, the empty string included, counts as on, like the defaults
// in Options. Nonzero numbers such as "2" are on too.
bool ReadFlag(const CProfileFile& file, const QString& key)
{
    bool ok = false;
    const int value = file.Read(CFindInFilesProfile::kSection, key).toInt(&ok);
    return ok ? value != 0 : true;
}

// The key is a pattern whose %1 takes the index. With entries 0, 1 and 3 stored, the result holds
// two texts and entry 3 is never reached.
QStringList ReadList(const CProfileFile& file, const QString& key)
{
    QStringList list;
    for (int i = 0; i < CFindInFilesProfile::kHistoryLength; ++i) {
        if (!file.Contains(CFindInFilesProfile::kSection, key.arg(i))) {
            break;
        }
        list << file.Read(CFindInFilesProfile::kSection, key.arg(i));
    }
    return list;
}

void WriteList(CProfileFile& file, const QString& key, const QStringList& list)
{
    int i = 0;
    for (; i < list.size(); ++i) {
        file.Write(CFindInFilesProfile::kSection, key.arg(i), list[i]);
    }
    // Carries on from the same i: a list of 3 fills 0 to 2 and clears 3 to 9. Otherwise ReadList
    // would run on into old entries.
    for (; i < CFindInFilesProfile::kHistoryLength; ++i) {
        file.Write(CFindInFilesProfile::kSection, key.arg(i), std::nullopt);
    }
}

QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

CFindInFilesProfile::CFindInFilesProfile(QString path) : m_path(std::move(path))
{}

CFindInFilesProfile::State CFindInFilesProfile::Load() const
{
    CProfileFile file(m_path);
    file.Load();
    State state;
    state.options.matchCase = ReadFlag(file, kMatchCase);
    state.options.subFolders = ReadFlag(file, kSubFolders);
    state.options.wholeWord = ReadFlag(file, kWholeWord);
    state.options.nextPane = ReadFlag(file, kNextPane);
    state.finds = ReadList(file, kFind);
    state.types = ReadList(file, kTypes);
    // Tests for the key, not for an empty text, so a stored empty Types0 is kept as it is.
    if (!file.Contains(kSection, kTypes.arg(0))) {
        state.types = QStringList{QStringLiteral("*.*")};
    }
    state.folders = ReadList(file, kFolder);
    return state;
}

QStringList CFindInFilesProfile::History(const QString& text, const QStringList& entries)
{
    // The text goes in even when empty, while empty entries are dropped. "b" with the entries a,
    // b, c gives b, a, c.
    QStringList list{text};
    for (const QString& entry : entries) {
        if (list.size() == kHistoryLength) {
            break;
        }
        if (entry != text && !entry.isEmpty()) {
            list << entry;
        }
    }
    return list;
}

bool CFindInFilesProfile::SaveOnFind(const Options& options, const QString& findText,
                                     const QStringList& finds, const QString& typesText,
                                     const QStringList& types, const QString& folderText,
                                     const QStringList& folders) const
{
    CProfileFile file(m_path);
    file.Load();
    file.Write(kSection, kMatchCase, Flag(options.matchCase));
    file.Write(kSection, kSubFolders, Flag(options.subFolders));
    file.Write(kSection, kWholeWord, Flag(options.wholeWord));
    file.Write(kSection, kNextPane, Flag(options.nextPane));
    WriteList(file, kFind, History(findText, finds));
    WriteList(file, kTypes, History(typesText, types));
    WriteList(file, kFolder, History(folderText, folders));
    return file.Save();
}
