#include "workspace/CRecentList.h"

#include "host/Paths.h"
#include "workspace/NumberedSection.h"

CRecentList::CRecentList(QString profilePath, QString section, QString entryFormat, int size,
                         int displayLength)
    : m_profilePath(std::move(profilePath)),
      m_section(std::move(section)),
      m_entryFormat(std::move(entryFormat)),
      m_size(size),
      m_displayLength(displayLength)
{
    for (int i = 0; i < m_size; ++i) {
        m_entries << QString();
    }
}

bool CRecentList::ReadList()
{
    CProfileFile file(m_profilePath);
    file.Load();
    m_readError = file.LoadError();
    if (!m_readError.isEmpty()) {
        return false;
    }
    for (int i = 0; i < m_size; ++i) {
        m_entries[i] = file.Read(m_section, m_entryFormat.arg(i + 1));
    }
    return true;
}

bool CRecentList::WriteList() const
{
    CProfileEdit edit(m_profilePath);
    for (int i = 0; i < m_size; ++i) {
        const QString& entry = m_entries[i];
        edit.File().Write(m_section, m_entryFormat.arg(i + 1),
                          entry.isEmpty() ? std::nullopt : std::optional<QString>(entry));
    }
    return edit.Commit();
}

void CRecentList::Add(const QString& path)
{
    qsizetype at = m_entries.indexOf(path);
    if (at < 0) {
        at = m_size - 1;
    }
    m_entries.removeAt(at);
    m_entries.prepend(path);
}

void CRecentList::Remove(int index)
{
    if (index >= 0 && index < m_size) {
        m_entries.removeAt(index);
        m_entries.append(QString());
    }
}

QString CRecentList::DisplayName(int index) const
{
    const QString entry = Entry(index);
    if (entry.size() <= m_displayLength) {
        return entry;
    }
    // The first directory and the file name, with the middle left out, while they fit.
    const QString name = Host::FileNameOf(entry);
    const qsizetype firstCut = entry.indexOf(Host::kSeparator, 1);
    const QString shortened =
        entry.left(firstCut + 1) + QStringLiteral("...") + Host::kSeparator + name;
    if (firstCut > 0 && shortened.size() <= m_displayLength) {
        return shortened;
    }
    return name.size() <= m_displayLength ? name : name.left(m_displayLength);
}
