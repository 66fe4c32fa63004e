#include "host/ProfileFile.h"

#include "host/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

QString DecodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // Files written by Windows programs in the ANSI code page.
        text = QString::fromLatin1(bytes);
    }
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    return text;
}

QString SingleLine(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

CProfileFile::CProfileFile(QString path) : m_path(std::move(path))
{}

bool CProfileFile::Load()
{
    m_lines.clear();
    m_loadError.clear();
    const QFileInfo info(m_path);
    if (!info.exists()) {
        return false;
    }
    if (!info.isFile()) {
        m_loadError = QStringLiteral("not a regular file");
        return false;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = file.errorString();
        return false;
    }
    LoadBytes(file.readAll());
    return true;
}

void CProfileFile::LoadBytes(const QByteArray& bytes)
{
    m_lines.clear();
    Parse(DecodeText(bytes));
}

void CProfileFile::Parse(const QString& text)
{
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();  // the final line end
    }
    for (QString& raw : lines) {
        if (raw.endsWith(u'\r')) {
            raw.chop(1);
        }
        const QString trimmed = raw.trimmed();
        Line line{Kind::Other, raw, QString()};
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            line.kind = Kind::Section;
            line.name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
        } else if (const qsizetype eq = raw.indexOf(u'='); eq >= 0) {
            line.kind = Kind::Key;
            line.name = raw.left(eq).trimmed();
        }
        m_lines.push_back(std::move(line));
    }
}

QByteArray CProfileFile::ToBytes() const
{
    QString text;
    for (const Line& line : m_lines) {
        text += line.text;
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

bool CProfileFile::Save() const
{
    return Host::WriteFileAtomically(m_path, ToBytes());
}

std::optional<CProfileFile::Range> CProfileFile::FindSection(const QString& section) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section && SameName(m_lines[i].name, section)) {
            std::size_t end = i + 1;
            while (end < m_lines.size() && m_lines[end].kind != Kind::Section) {
                ++end;
            }
            return Range{i, end};
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> CProfileFile::FindKey(const Range& range, const QString& key) const
{
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        if (m_lines[i].kind == Kind::Key && SameName(m_lines[i].name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

QString CProfileFile::ValueOf(const Line& line)
{
    return line.text.mid(line.text.indexOf(u'=') + 1).trimmed().left(kMaxValueLength);
}

QString CProfileFile::Read(const QString& section, const QString& key, const QString& def) const
{
    const auto range = FindSection(section);
    if (!range) {
        return def.left(kMaxValueLength);
    }
    const auto index = FindKey(*range, key);
    return index ? ValueOf(m_lines[*index]) : def.left(kMaxValueLength);
}

bool CProfileFile::Contains(const QString& section, const QString& key) const
{
    const auto range = FindSection(section);
    return range && FindKey(*range, key).has_value();
}

bool CProfileFile::HasSection(const QString& section) const
{
    return FindSection(section).has_value();
}

QStringList CProfileFile::Keys(const QString& section) const
{
    QStringList keys;
    if (const auto range = FindSection(section)) {
        for (std::size_t i = range->header + 1; i < range->end; ++i) {
            if (m_lines[i].kind == Kind::Key) {
                keys << m_lines[i].name;
            }
        }
    }
    return keys;
}

void CProfileFile::Write(const QString& section, const QString& key,
                         const std::optional<QString>& value)
{
    const QString cleanKey = SingleLine(key).trimmed();
    const auto range = FindSection(section);
    if (!value) {
        if (range) {
            if (const auto index = FindKey(*range, cleanKey)) {
                m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*index));
            }
        }
        return;
    }
    const QString cleanValue = SingleLine(*value);
    if (!range) {
        const QString name = SingleLine(section).trimmed();
        m_lines.push_back({Kind::Section, u'[' + name + u']', name});
        m_lines.push_back({Kind::Key, cleanKey + u'=' + cleanValue, cleanKey});
        return;
    }
    if (const auto index = FindKey(*range, cleanKey)) {
        Line& line = m_lines[*index];
        line.text = line.name + u'=' + cleanValue;  // the key keeps its spelling
        return;
    }
    // After the section's last non-blank line, so blank separator lines stay between sections.
    std::size_t at = range->end;
    while (at > range->header + 1 && m_lines[at - 1].text.trimmed().isEmpty()) {
        --at;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at),
                   {Kind::Key, cleanKey + u'=' + cleanValue, cleanKey});
}

void CProfileFile::DeleteSection(const QString& section)
{
    if (const auto range = FindSection(section)) {
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                      m_lines.begin() + static_cast<std::ptrdiff_t>(range->end));
    }
}

QString CProfileFile::ReadString(const QString& path, const QString& section, const QString& key,
                                 const QString& def)
{
    CProfileFile file(path);
    file.Load();
    return file.Read(section, key, def);
}

namespace {

// Loads a profile that is about to be rewritten. A file that exists but cannot be read must not
// be replaced by a profile holding only the new key.
bool LoadForRewrite(CProfileFile& file)
{
    return file.Load() || !QFileInfo::exists(file.Path());
}

}  // namespace

bool CProfileFile::WriteString(const QString& path, const QString& section, const QString& key,
                               const std::optional<QString>& value)
{
    CProfileFile file(path);
    if (!LoadForRewrite(file)) {
        return false;
    }
    const QByteArray before = file.ToBytes();
    file.Write(section, key, value);
    if (!value && file.ToBytes() == before) {
        return true;  // nothing to delete: leave the file (or its absence) alone
    }
    return file.Save();
}

bool CProfileFile::RemoveSection(const QString& path, const QString& section)
{
    CProfileFile file(path);
    if (!LoadForRewrite(file)) {
        return false;
    }
    if (!file.HasSection(section)) {
        return true;
    }
    file.DeleteSection(section);
    return file.Save();
}
