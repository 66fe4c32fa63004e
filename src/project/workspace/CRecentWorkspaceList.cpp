/*
 * Holds a fixed number of recent paths in memory and moves them to and from one profile section.
 * The constructor only fills the slots with empty strings, so ReadList has to come before Add and
 * WriteList, or the stored entries would be replaced by blanks.
 */
#include "workspace/CRecentWorkspaceList.h"

#include "host/Paths.h"
#include "workspace/NumberedSection.h"

CRecentWorkspaceList::CRecentWorkspaceList(QString profilePath)
    : m_profilePath(std::move(profilePath))
{
    for (int i = 0; i < kSize; ++i) {
        m_entries << QString();
    }
}

bool CRecentWorkspaceList::ReadList()
{
    CProfileFile file(m_profilePath);
    file.Load();
    m_readError = file.LoadError();
    if (!m_readError.isEmpty()) {
        return false;
    }
    for (int i = 0; i < kSize; ++i) {
        m_entries[i] = file.Read(kSection, kEntryFormat.arg(i + 1));
    }
    return true;
}

bool CRecentWorkspaceList::WriteList() const
{
    CProfileEdit edit(m_profilePath);
    for (int i = 0; i < kSize; ++i) {
        const QString& entry = m_entries[i];
        edit.File().Write(kSection, kEntryFormat.arg(i + 1),
                          entry.isEmpty() ? std::nullopt : std::optional<QString>(entry));
    }
    return edit.Commit();
}

void CRecentWorkspaceList::Add(const QString& path)
{
    qsizetype at = m_entries.indexOf(path);
    if (at < 0) {
        at = kSize - 1;
    }
    // One entry leaves for each that enters, so the list stays at kSize, which the indexing in
    // ReadList and WriteList relies on.
    m_entries.removeAt(at);
    m_entries.prepend(path);
}

QString CRecentWorkspaceList::DisplayName(int index) const
{
    const QString entry = Entry(index);
    if (entry.size() <= kDisplayLength) {
        return entry;
    }
    // The first directory and the file name, with the middle left out, while they fit.
    const QString name = Host::FileNameOf(entry);
    // The search starts at 1 to skip a leading separator. "/projects/a/very/long/way/to/demo.tvp"
    // has 37 characters and becomes "/projects/.../demo.tvp" with 22.
    const qsizetype firstCut = entry.indexOf(Host::kSeparator, 1);
    const QString shortened =
        entry.left(firstCut + 1) + QStringLiteral("...") + Host::kSeparator + name;
    if (firstCut > 0 && shortened.size() <= kDisplayLength) {
        return shortened;
    }
    return name.size() <= kDisplayLength ? name : name.left(kDisplayLength);
}
