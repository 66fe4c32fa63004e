/*
 * Decides whether a line holds the search text by comparing bytes. The constructor prepares the
 * needle once and settles how lines must be brought into the same form: left raw, folded as ASCII,
 * or decoded and lowered. MatchesLine does that conversion and passes the result to
 * MatchesCompared, which applies the whole word rule; a caller that has folded a block itself can
 * go straight to MatchesCompared.
 */
#include "ide/FindLineMatcher.h"

#include <QStringDecoder>

#include <cstring>

namespace {

constexpr std::string_view kDelimiters = " ,\t\n\r()\".-'!#$%^&*+=?/>;\\[]{}:@";

// One flag per byte value, so a test is a single lookup. Bytes from 0x80 up are not delimiters, so
// a multi-byte UTF-8 letter never splits a word.
struct DelimiterTable {
    bool is[256] = {};
    constexpr DelimiterTable()
    {
        for (char c : kDelimiters) {
            is[static_cast<unsigned char>(c)] = true;
        }
    }
};

constexpr DelimiterTable kDelimiterTable;

bool IsAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

CFindLineMatcher::CFindLineMatcher(const QString& text, bool matchCase, bool wholeWord)
    : m_matchCase(matchCase),
      m_wholeWord(wholeWord)
{
    // FoldAscii leaves bytes above 0x7F alone, so it could not bring the two cases of a non-ASCII
    // letter together.
    m_decodeLines = !matchCase && !IsAscii(text);
    m_needle = (matchCase ? text : text.toLower()).toUtf8();
    for (char c : m_needle) {
        m_needleHasDelimiter = m_needleHasDelimiter || IsDelimiter(static_cast<unsigned char>(c));
    }
}

bool CFindLineMatcher::IsDelimiter(unsigned char c)
{
    return kDelimiterTable.is[c];
}

QString CFindLineMatcher::DecodeLine(std::string_view line)
{
    const QByteArrayView bytes(line.data(), static_cast<qsizetype>(line.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    // The conversion happens on assignment to the QString, so hasError has to be asked after it.
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

void CFindLineMatcher::FoldAscii(const char* from, char* to, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(from[i]);
        // Below 'A' the subtraction wraps to a large value, so one comparison checks both ends:
        // '@' gives 255 and stays, 'Z' gives 25 and becomes 'z'.
        to[i] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26u ? 32 : 0));
    }
}

std::size_t CFindLineMatcher::FindBytes(std::string_view haystack, std::string_view needle,
                                        std::size_t from)
{
    // Keeps the size subtraction below from wrapping; from equal to the size is allowed.
    if (from > haystack.size()) {
        return std::string_view::npos;
    }
#if defined(__GLIBC__) || defined(__APPLE__)
    const void* hit =
        memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data())
               : std::string_view::npos;
#else
    return haystack.find(needle, from);
#endif
}

bool CFindLineMatcher::MatchesCompared(std::string_view line) const
{
    const std::string_view needle = Needle();
    if (needle.empty() || (m_wholeWord && m_needleHasDelimiter)) {
        return false;
    }
    // A hit inside a longer word does not end the search: "cat" in "concat cat" is rejected at 3,
    // after the n, and accepted at 7.
    for (std::size_t at = FindBytes(line, needle); at != std::string_view::npos;
         at = FindBytes(line, needle, at + 1)) {
        if (!m_wholeWord) {
            return true;
        }
        const std::size_t end = at + needle.size();
        const bool startsPiece = at == 0 || IsDelimiter(static_cast<unsigned char>(line[at - 1]));
        const bool endsPiece =
            end == line.size() || IsDelimiter(static_cast<unsigned char>(line[end]));
        if (startsPiece && endsPiece) {
            return true;
        }
    }
    return false;
}

bool CFindLineMatcher::MatchesLine(std::string_view line) const
{
    if (m_matchCase) {
        return MatchesCompared(line);
    }
    if (m_decodeLines) {
        // Back to UTF-8 because the needle is UTF-8: a Latin-1 byte 0xE9 becomes C3 A9 and can
        // then match.
        const QByteArray lowered = DecodeLine(line).toLower().toUtf8();
        return MatchesCompared({lowered.constData(), std::size_t(lowered.size())});
    }
    QByteArray folded(static_cast<qsizetype>(line.size()), Qt::Uninitialized);
    FoldAscii(line.data(), folded.data(), line.size());
    return MatchesCompared({folded.constData(), std::size_t(folded.size())});
}
