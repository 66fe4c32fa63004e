/*
 * Reads, edits and writes text made of [section] headers and key=value lines, keeping the text of
 * each line so that untouched lines go back as they came. A load picks the encoding, turns the
 * bytes into 8-bit text and splits it into classified lines. Lookups and edits work on that list,
 * and ToBytes joins it and restores the encoding and byte-order mark. Input that cannot be read or
 * decoded sets a refused flag, which makes Save fail until another load clears it. The static
 * calls load the file afresh each time.
 */
#include "host/ProfileFile.h"

#include "host/AtomicFile.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <initializer_list>

namespace {

bool StartsWith(const QByteArray& bytes, std::initializer_list<unsigned char> prefix)
{
    // The size test comes first because std::equal would read past the end of shorter input. Bytes
    // are compared as unsigned, since 0xFF may be negative in a plain char.
    return bytes.size() >= static_cast<qsizetype>(prefix.size()) &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

bool IsAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// UTF-8 that decodes without loss: a leading U+FEFF is text, and a sequence cut off at the end
// is an error like any other.
std::optional<QString> FromStrictUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        return std::nullopt;
    }
    return text;
}

// A name or value: UTF-8 when its bytes are valid UTF-8, else one Latin-1 character per byte.
QString DecodeText(QByteArrayView bytes)
{
    if (!IsAscii(bytes)) {
        if (auto text = FromStrictUtf8(bytes)) {
            return *text;
        }
    }
    return QString::fromLatin1(bytes);
}

// The blanks QByteArray::trimmed() removes, so that names written and names read agree.
bool IsAsciiBlank(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

QString TrimmedAscii(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsAsciiBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsAsciiBlank(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QString SingleLine(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// Folds A to Z only, so matching names does not depend on a locale and "Ä" stays different from
// "ä".
char16_t FoldAscii(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + (u'a' - u'A')) : u;
}

bool SameName(QStringView a, QStringView b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](QChar x, QChar y) {
               return FoldAscii(x) == FoldAscii(y);
           });
}

QString LimitLength(QString text)
{
    if (text.size() > CProfileFile::kMaxValueLength) {
        qsizetype length = CProfileFile::kMaxValueLength;
        if (text[length - 1].isHighSurrogate()) {
            --length;  // keep a character whole
        }
        text.truncate(length);
    }
    return text;
}

// UTF-16 without a byte-order mark: the first character is ASCII text, so one of its two bytes
// is zero.
bool LooksLikeUtf16(const QByteArray& bytes, bool* bigEndian)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0) {
        return false;
    }
    const auto text = [](char c) {
        return c == '\t' || c == '\n' || c == '\r' || (c >= ' ' && c <= '~');
    };
    // The position of the zero byte gives the byte order: "[" is 5B 00 in little-endian and 00 5B
    // in big-endian.
    if (bytes[1] == '\0' && text(bytes[0])) {
        *bigEndian = false;
        return true;
    }
    if (bytes[0] == '\0' && text(bytes[1])) {
        *bigEndian = true;
        return true;
    }
    return false;
}

std::optional<QString> FromUtf16(QByteArrayView bytes, bool bigEndian, QString* error)
{
    if (bytes.size() % 2 != 0) {
        *error = QStringLiteral("malformed UTF-16 text (odd number of bytes)");
        return std::nullopt;
    }
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uchar* unit = reinterpret_cast<const uchar*>(bytes.data()) + 2 * i;
        text[i] =
            QChar(bigEndian ? qFromBigEndian<quint16>(unit) : qFromLittleEndian<quint16>(unit));
    }
    // The text is kept as UTF-8 later, which cannot hold half a surrogate pair. Such a file is
    // refused here, as saving it would not give the same text back. A valid pair is skipped as a
    // whole.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            *error = QStringLiteral("malformed UTF-16 text (unpaired surrogate)");
            return std::nullopt;
        }
    }
    return text;
}

QByteArray ToUtf16(const QString& text, bool bigEndian)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        uchar* unit = reinterpret_cast<uchar*>(bytes.data()) + 2 * i;
        if (bigEndian) {
            qToBigEndian<quint16>(text[i].unicode(), unit);
        } else {
            qToLittleEndian<quint16>(text[i].unicode(), unit);
        }
    }
    return bytes;
}

}  // namespace

CProfileFile::CProfileFile(QString path) : m_path(std::move(path))
{}

// Returns everything but the path to the state of a new, empty profile: UTF-8 without a mark, CR
// LF for added lines, and Save allowed.
void CProfileFile::Reset()
{
    m_lines.clear();
    m_loadError.clear();
    m_refused = false;
    m_encoding = Encoding::Utf8;
    m_byteOrderMark.clear();
    m_newline = "\r\n";
}

bool CProfileFile::Load()
{
    Reset();
    QByteArray bytes;
    switch (Host::ReadRegularFile(m_path, &bytes, &m_loadError)) {
    // A missing file does not set the refused flag, so a later Save may create it; a failed read
    // does, so Save cannot replace content that was never loaded.
    case Host::ReadOutcome::Missing:
        return false;
    case Host::ReadOutcome::Failed:
        m_refused = true;
        return false;
    case Host::ReadOutcome::Read:
        break;
    }
    LoadBytes(bytes);
    return !m_refused;
}

void CProfileFile::LoadBytes(const QByteArray& bytes)
{
    Reset();
    QByteArray text;
    if (!DecodeFile(bytes, &text)) {
        // Decoding may have set the encoding or the mark before it failed. The reset drops them,
        // and the reason is copied first because the reset clears it too.
        const QString reason = m_loadError;
        Reset();
        m_loadError = reason;
        m_refused = true;
        return;
    }
    Parse(text);
}

// Sets the encoding and byte-order mark and gives the text as 8-bit lines: the file's own bytes,
// or UTF-8 for a UTF-16 file (which converts back without loss).
bool CProfileFile::DecodeFile(const QByteArray& bytes, QByteArray* text)
{
    // This test has to come before the UTF-16 one: the little-endian UTF-32 mark FF FE 00 00
    // begins with the UTF-16 mark FF FE.
    if (StartsWith(bytes, {0xFF, 0xFE, 0x00, 0x00}) ||
        StartsWith(bytes, {0x00, 0x00, 0xFE, 0xFF})) {
        m_loadError = QStringLiteral("UTF-32 text is not supported");
        return false;
    }
    bool bigEndian = false;
    bool utf16 = true;
    if (StartsWith(bytes, {0xFF, 0xFE}) || StartsWith(bytes, {0xFE, 0xFF})) {
        bigEndian = bytes[0] == '\xFE';
        m_byteOrderMark = bytes.left(2);
    } else {
        utf16 = LooksLikeUtf16(bytes, &bigEndian);
    }
    if (utf16) {
        m_encoding = bigEndian ? Encoding::Utf16BE : Encoding::Utf16LE;
        // When the byte order was guessed there is no mark, its size is 0 and decoding starts at
        // the first byte.
        const auto decoded = FromUtf16(QByteArrayView(bytes).sliced(m_byteOrderMark.size()),
                                       bigEndian, &m_loadError);
        if (!decoded) {
            return false;
        }
        *text = decoded->toUtf8();
        return true;
    }
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        m_byteOrderMark = bytes.left(3);
        *text = bytes.mid(3);
        m_encoding = Encoding::Utf8;
        return true;
    }
    *text = bytes;
    // Pure ASCII counts as UTF-8, so the first non-ASCII text written to such a file is stored as
    // UTF-8. Bytes that are not valid UTF-8 make the file Ansi.
    m_encoding = IsAscii(bytes) || FromStrictUtf8(bytes) ? Encoding::Utf8 : Encoding::Ansi;
    return true;
}

// Splits at line feeds and keeps each line's own end, so files with mixed line ends survive a
// save. The first end found becomes the one for added lines. A last line without a line feed has
// an empty end, and a lone carriage return stays part of the text.
void CProfileFile::Parse(const QByteArray& text)
{
    bool newlineFound = false;
    qsizetype pos = 0;
    while (pos < text.size()) {
        Line line{Kind::Other, {}, {}, {}};
        const qsizetype lf = text.indexOf('\n', pos);
        if (lf < 0) {
            line.text = text.mid(pos);
            pos = text.size();
        } else {
            // Testing lf > pos keeps the look back inside this line, and off index -1 when the
            // text begins with a line feed.
            const bool crlf = lf > pos && text[lf - 1] == '\r';
            line.text = text.mid(pos, lf - pos - (crlf ? 1 : 0));
            line.end = crlf ? QByteArray("\r\n") : QByteArray("\n");
            pos = lf + 1;
            if (!newlineFound) {
                m_newline = line.end;
                newlineFound = true;
            }
        }
        Classify(line);
        m_lines.push_back(std::move(line));
    }
}

void CProfileFile::Classify(Line& line)
{
    const QByteArray trimmed = line.text.trimmed();
    // The bracket is tested before the equals sign, so "[a=b]" is a section.
    if (trimmed.startsWith('[')) {
        const qsizetype close = trimmed.indexOf(']');
        line.kind = Kind::Section;
        // For "[ab]" close is 3, and two characters are taken from index 1. Without a closing
        // bracket the length -1 takes the rest of the line.
        line.name = DecodeText(trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed());
    } else if (const qsizetype eq = line.text.indexOf('='); eq >= 0) {
        line.kind = Kind::Key;
        line.name = DecodeText(line.text.left(eq).trimmed());
    } else {
        line.kind = Kind::Other;
        line.name.clear();
    }
}

// A line a write adds, read back exactly as a load of the saved file would read it.
CProfileFile::Line CProfileFile::MakeLine(const QByteArray& text) const
{
    // The line end is filled in now, so an added line follows the style of the loaded file.
    Line line{Kind::Other, text, m_newline, {}};
    Classify(line);
    return line;
}

QByteArray CProfileFile::EncodeText(const QString& text) const
{
    if (m_encoding == Encoding::Ansi &&
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; })) {
        QByteArray latin1 = text.toLatin1();
        // Latin-1 bytes that happen to be valid UTF-8 would be read back as UTF-8: "Ã©" would be
        // stored as C3 A9 and return as "é". Such text is written as UTF-8 instead, while a lone
        // "é" is stored as E9.
        if (IsAscii(latin1) || !FromStrictUtf8(latin1)) {
            return latin1;
        }
    }
    return text.toUtf8();
}

QByteArray CProfileFile::ToBytes() const
{
    QByteArray text;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        text += line.text;
        // A last line without a line end gets one when lines were added after it.
        text += line.end.isEmpty() && i + 1 < m_lines.size() ? m_newline : line.end;
    }
    if (m_encoding == Encoding::Utf16LE || m_encoding == Encoding::Utf16BE) {
        // The lines of a UTF-16 file are held as UTF-8, so the joined text is decoded first and
        // then written out in the file's byte order.
        const QString unicode = FromStrictUtf8(text).value_or(QString::fromUtf8(text));
        return m_byteOrderMark + ToUtf16(unicode, m_encoding == Encoding::Utf16BE);
    }
    return m_byteOrderMark + text;
}

bool CProfileFile::Save() const
{
    if (m_refused) {
        return false;
    }
    return Host::WriteFileAtomically(m_path, ToBytes());
}

// Finds the first section of that name; a later one with the same name is not looked at. The range
// runs from the header up to, but not including, the next header or the end of the list: for the
// lines [a], x=1, [b] the section "a" is {0, 2}.
std::optional<CProfileFile::Range> CProfileFile::FindSection(const QString& section) const
{
    const QString name = TrimmedAscii(section);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section && SameName(m_lines[i].name, name)) {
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
    const QString name = TrimmedAscii(key);
    // The header itself is skipped. With duplicate keys the first one wins, for reading as well as
    // for writing.
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        if (m_lines[i].kind == Kind::Key && SameName(m_lines[i].name, name)) {
            return i;
        }
    }
    return std::nullopt;
}

// The whole value, before the read limit.
QString CProfileFile::ValueOf(const Line& line)
{
    // Expects a Key line. The split is at the first equals sign, so "k = a=b" has the value "a=b".
    return DecodeText(line.text.mid(line.text.indexOf('=') + 1).trimmed());
}

QString CProfileFile::Read(const QString& section, const QString& key, const QString& def) const
{
    const auto range = FindSection(section);
    if (!range) {
        // The default obeys the same length limit as a stored value.
        return LimitLength(def);
    }
    const auto index = FindKey(*range, key);
    return LimitLength(index ? ValueOf(m_lines[*index]) : def);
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
                // Names come in file order with the file's spelling, and a duplicate key is listed
                // again.
                keys << m_lines[i].name;
            }
        }
    }
    return keys;
}

void CProfileFile::Write(const QString& section, const QString& key,
                         const std::optional<QString>& value)
{
    // A line break inside a name would split the entry into two lines of the file. Breaks turn
    // into blanks before the trimming, so one at either end disappears.
    const QString cleanSection = TrimmedAscii(SingleLine(section));
    const QString cleanKey = TrimmedAscii(SingleLine(key));
    const auto range = FindSection(cleanSection);
    // No value means delete the key; an absent section or key is then left as it is. An empty
    // string is a value and is stored as "key=".
    if (!value) {
        if (range) {
            if (const auto index = FindKey(*range, cleanKey)) {
                m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*index));
            }
        }
        return;
    }
    const QString cleanValue = SingleLine(*value);
    const QByteArray keyLine = EncodeText(cleanKey) + '=' + EncodeText(cleanValue);
    if (!range) {
        // A new section goes to the end of the list, followed by its first key.
        m_lines.push_back(MakeLine('[' + EncodeText(cleanSection) + ']'));
        m_lines.push_back(MakeLine(keyLine));
        return;
    }
    if (const auto index = FindKey(*range, cleanKey)) {
        Line& line = m_lines[*index];
        // The full stored value is compared, not the one cut by the read limit, so a change beyond
        // that limit still gets written.
        if (ValueOf(line) == cleanValue) {
            return;  // the line stays exactly as it was read
        }
        // The key keeps its spelling and the line its line end.
        line.text = line.text.left(line.text.indexOf('=')).trimmed() + '=' + EncodeText(cleanValue);
        return;
    }
    // After the section's last non-blank line, so blank separator lines stay between sections.
    std::size_t at = range->end;
    // For the lines [a], x=1, a blank one and [b], the range ends at 3 and the search steps back
    // to 2, so the new key lands before the blank line. The lower bound keeps it below the header,
    // even in an empty section.
    while (at > range->header + 1 && m_lines[at - 1].text.trimmed().isEmpty()) {
        --at;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), MakeLine(keyLine));
}

void CProfileFile::DeleteSection(const QString& section)
{
    if (const auto range = FindSection(section)) {
        // Removes the header with everything up to the next one, blank and unrecognised lines
        // included.
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                      m_lines.begin() + static_cast<std::ptrdiff_t>(range->end));
    }
}

QString CProfileFile::ReadString(const QString& path, const QString& section, const QString& key,
                                 const QString& def)
{
    CProfileFile file(path);
    // The result can be ignored: a missing or refused file leaves no lines, so Read finds nothing
    // and returns the default.
    file.Load();
    return file.Read(section, key, def);
}

namespace {

// Loads a profile that is about to be rewritten. A file that exists but cannot be read must not
// be replaced by a profile holding only the new key.
bool LoadForRewrite(CProfileFile& file)
{
    // Load also returns false for a missing file, so the error text decides: when it is empty, the
    // rewrite starts from a profile without lines.
    return file.Load() || file.LoadError().isEmpty();
}

}  // namespace

bool CProfileFile::WriteString(const QString& path, const QString& section, const QString& key,
                               const std::optional<QString>& value)
{
    CProfileFile file(path);
    if (!LoadForRewrite(file)) {
        return false;
    }
    // Comparing the complete output before and after covers each way the edit can turn out to
    // change nothing, such as an equal value or deleting an absent key.
    const QByteArray before = file.ToBytes();
    file.Write(section, key, value);
    if (file.ToBytes() == before) {
        return true;  // nothing changed: leave the file (or its absence) alone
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
        // An absent section is already the wanted result, so this succeeds without writing the
        // file.
        return true;
    }
    file.DeleteSection(section);
    return file.Save();
}
