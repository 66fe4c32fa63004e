#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string_view>

// Whether one line of a searched file holds the search text.
//  - Without match case both the line and the text are compared in lower case. Lines are bytes
//    (UTF-8 text, or any 8-bit code page for ASCII search texts): an ASCII search text is folded
//    byte by byte, so the file can be searched without decoding it; a search text with other
//    letters needs every line decoded and lowered (see NeedsDecodedLines).
//  - With whole word, the line is split at the word delimiters and one of the pieces must equal
//    the text: an occurrence with a delimiter or the line's end on either side. A text that itself
//    holds a delimiter is never a piece, so it never matches.
//  - An empty search text matches nothing.
class CFindLineMatcher {
public:
    CFindLineMatcher(const QString& text, bool matchCase, bool wholeWord);

    // Space, comma, tab, LF, CR and ( ) " . - ' ! # $ % ^ & * + = ? / > ; \ [ ] { } : @.
    static bool IsDelimiter(unsigned char c);
    // A line's bytes as text: UTF-8 when they are valid UTF-8, else one Latin-1 character per
    // byte (a file written in an 8-bit Windows code page).
    static QString DecodeLine(std::string_view line);
    // ASCII lower case of n bytes from `from` into `to` (which may equal `from`).
    static void FoldAscii(const char* from, char* to, std::size_t n);

    // True when a case-insensitive search for a non-ASCII text: lines must go through
    // MatchesLine, the byte search of Needle over a folded block cannot find their hits.
    bool NeedsDecodedLines() const { return m_decodeLines; }
    // True when lines (and blocks searched for Needle) must be folded with FoldAscii first.
    bool FoldsBytes() const { return !m_matchCase && !m_decodeLines; }
    // The search text as the bytes to look for in a (folded) block; empty: nothing can match.
    std::string_view Needle() const { return {m_needle.constData(), std::size_t(m_needle.size())}; }

    // The first occurrence of needle in haystack at or after `from`; npos when none.
    static std::size_t FindBytes(std::string_view haystack, std::string_view needle,
                                 std::size_t from = 0);

    // The rule on a line as compared: already folded when FoldsBytes, raw otherwise.
    bool MatchesCompared(std::string_view line) const;
    // The rule on a line as read (no line break, no carriage returns).
    bool MatchesLine(std::string_view line) const;

private:
    bool m_matchCase;
    bool m_wholeWord;
    bool m_decodeLines = false;
    bool m_needleHasDelimiter = false;
    QByteArray m_needle;  // UTF-8, lowered without match case
};
