/*
 * Edits the counted lists of a workspace file in memory and writes the file back only when its
 * bytes changed. A caller opens a CProfileEdit, hands its File() to the list functions, which take
 * the current length from ReadCount, and ends with Commit. Without that last call the edit is
 * lost.
 */
#include "workspace/NumberedSection.h"

#include "host/NumberText.h"

#include <QFileInfo>

#include <algorithm>

CProfileEdit::CProfileEdit(const QString& path) : m_file(path)
{
    // An absent file counts as readable: the edit starts empty and Commit may create the file.
    m_readable = m_file.Load() || !QFileInfo::exists(path);
    // Taken from the loaded profile and not from the raw file, so a mere difference in layout does
    // not count as an edit.
    m_before = m_file.ToBytes();
}

bool CProfileEdit::Commit()
{
    const QByteArray now = m_file.ToBytes();
    if (now == m_before) {
        return true;
    }
    if (!m_readable || !m_file.Save()) {
        return false;
    }
    m_before = now;
    return true;
}

namespace NumberedSection {

int ReadCount(const CProfileFile& file, const QString& section)
{
    const int count = NumberText::ParseDecimal(file.Read(section, kCount));
    const int keys = static_cast<int>(file.Keys(section).size());
    // A count of 5000 in a section with four keys gives 4, and a negative one gives 0.
    return std::clamp(count, 0, keys);
}

QStringList ReadEntries(const CProfileFile& file, const QString& section, int firstKey)
{
    QStringList entries;
    const int count = ReadCount(file, section);
    for (int i = 0; i < count; ++i) {
        entries << file.Read(section, QString::number(firstKey + i));
    }
    return entries;
}

void Append(CProfileFile& file, const QString& section, const QString& text, int firstKey,
            CountOrder order)
{
    const int count = ReadCount(file, section);
    if (order == CountOrder::CountFirst) {
        file.Write(section, kCount, QString::number(count + 1));
    }
    // With two entries present the new key is "3" when firstKey is 1, and "2" when it is 0.
    file.Write(section, QString::number(firstKey + count), text);
    if (order == CountOrder::EntriesFirst) {
        file.Write(section, kCount, QString::number(count + 1));
    }
}

bool RemoveFirst(CProfileFile& file, const QString& section, const QString& text)
{
    const int count = ReadCount(file, section);
    for (int i = 1; i <= count; ++i) {
        if (file.Read(section, QString::number(i)) != text) {
            continue;
        }
        file.Write(section, QString::number(i), std::nullopt);
        // Removing entry 2 of 4 puts the text of entry 4 under key 2 and deletes key 4, so the
        // order changes. The last entry needs only the delete.
        if (i != count) {
            file.Write(section, QString::number(i), file.Read(section, QString::number(count)));
            file.Write(section, QString::number(count), std::nullopt);
        }
        file.Write(section, kCount, QString::number(count - 1));
        return true;
    }
    return false;
}

void Rewrite(CProfileFile& file, const QString& section, const QStringList& entries, int firstKey,
             CountOrder order)
{
    // Read before the deletions, because fewer keys would lower the bound on the count.
    const int old = ReadCount(file, section);
    for (int i = 0; i < old; ++i) {
        file.Write(section, QString::number(firstKey + i), std::nullopt);
    }
    if (order == CountOrder::EntriesFirst) {
        file.Write(section, kCount, std::nullopt);
    }
    for (int i = 0; i < entries.size(); ++i) {
        file.Write(section, QString::number(firstKey + i), entries[i]);
    }
    file.Write(section, kCount, QString::number(entries.size()));
}

}  // namespace NumberedSection
