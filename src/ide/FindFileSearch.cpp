#include "ide/FindFileSearch.h"

#include "host/CInputFile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kMax = CFindFileSearch::kMaxLineLength;

const char* FindByte(const char* p, std::size_t len, char c)
{
    return static_cast<const char*>(std::memchr(p, c, len));
}

const char* FindLastByte(const char* p, std::size_t len, char c)
{
#if defined(__GLIBC__)
    return static_cast<const char*>(memrchr(p, c, len));
#else
    for (std::size_t i = len; i > 0; --i) {
        if (p[i - 1] == c) {
            return p + i - 1;
        }
    }
    return nullptr;
#endif
}

// A carriage return that is not the last byte before a line feed (or before the end of the
// region): the fast path only strips the one at a line's end.
bool HasInnerCarriageReturn(const char* p, std::size_t len)
{
    for (const char* cr = FindByte(p, len, '\r'); cr; ++cr, cr = FindByte(cr, p + len - cr, '\r')) {
        if (cr + 1 < p + len && cr[1] != '\n') {
            return true;
        }
    }
    return false;
}

// How many lines one physical line (up to a line feed) makes under the length rule.
int LinesOf(const char* p, std::size_t len)
{
    if (len <= kMax) {
        return 1;
    }
    const auto chars = len - static_cast<std::size_t>(std::count(p, p + len, '\r'));
    return chars <= kMax ? 1 : static_cast<int>((chars + kMax - 1) / kMax);
}

}  // namespace

CFindFileSearch::CFindFileSearch(const CFindLineMatcher& matcher, std::size_t blockSize)
    : m_matcher(matcher),
      m_block(std::max(blockSize, 2 * (kMax + 1)))
{
    if (m_matcher.FoldsBytes()) {
        m_folded.resize(m_block.size());
    }
    m_line.reserve(kMax);
}

CFindFileSearch::Outcome
CFindFileSearch::Search(const QString& path, const std::atomic<bool>& cancel, const LineSink& sink)
{
    Host::CInputFile file;
    if (!file.Open(path)) {
        return Outcome::NotOpened;
    }
    m_cancel = &cancel;
    m_sink = &sink;
    m_lineNumber = 0;
    std::size_t have = 0;
    bool firstBlock = true;
    // The size at opening: reading exactly that much ends the file without a further read
    // (files that tell no size, as some special files do, are read until a read gives nothing).
    const std::int64_t size = file.Size();
    std::int64_t total = 0;
    for (;;) {
        std::int64_t want = static_cast<std::int64_t>(m_block.size() - have);
        if (size > 0) {
            want = std::min(want, size - total);
        }
        const std::int64_t got =
            want > 0 ? file.Read(m_block.data() + have, static_cast<std::size_t>(want)) : 0;
        if (got > 0) {
            if (firstBlock && FindByte(m_block.data(), static_cast<std::size_t>(got), '\0')) {
                return Outcome::Binary;
            }
            have += static_cast<std::size_t>(got);
            total += got;
        }
        const bool atEnd = got <= 0 || (size > 0 && total >= size);
        firstBlock = false;
        const std::size_t done = atEnd ? have : CompleteLinesEnd(have);
        SearchRegion(m_block.data(), done, atEnd);
        if (Cancelled()) {
            return Outcome::Cancelled;
        }
        if (atEnd) {
            return Outcome::Searched;
        }
        std::memmove(m_block.data(), m_block.data() + done, have - done);
        have -= done;
    }
}

// The end of the last complete line in the block. A full block without a line feed holds the
// start of a line longer than the longest: its full-length pieces are reported here.
std::size_t CFindFileSearch::CompleteLinesEnd(std::size_t& have)
{
    if (const char* nl = FindLastByte(m_block.data(), have, '\n')) {
        return static_cast<std::size_t>(nl - m_block.data()) + 1;
    }
    if (have < m_block.size()) {
        return 0;
    }
    const std::size_t cut = CutLongLine(have);
    if (cut > 0) {
        std::memmove(m_block.data(), m_block.data() + cut, have - cut);
        have -= cut;
    } else {
        // Mostly carriage returns: they are dropped anyway, so drop them now to make room.
        have = static_cast<std::size_t>(std::remove(m_block.data(), m_block.data() + have, '\r') -
                                        m_block.data());
    }
    return 0;
}

// Reports the full-length pieces at the start of the block for which a further character is
// known to follow; returns the bytes they took.
std::size_t CFindFileSearch::CutLongLine(std::size_t have)
{
    const char* p = m_block.data();
    std::size_t consumed = 0;
    while (!Cancelled()) {
        std::size_t i = consumed;
        std::size_t chars = 0;
        for (; i < have && chars < kMax; ++i) {
            chars += p[i] != '\r';
        }
        std::size_t next = i;
        while (next < have && p[next] == '\r') {
            ++next;
        }
        if (chars < kMax || next == have) {
            break;
        }
        SplitPhysicalLine(p + consumed, i - consumed);
        consumed = i;
    }
    return consumed;
}

// Searches whole lines: [p, p + len) ends with a line feed, or at the end of the file (last).
// Lines are counted only up to the hits: after the file's last hit nothing needs a number.
void CFindFileSearch::SearchRegion(const char* p, std::size_t len, bool last)
{
    const std::string_view needle = m_matcher.Needle();
    if (needle.empty()) {
        return;  // nothing can match
    }
    if (m_matcher.NeedsDecodedLines() || HasInnerCarriageReturn(p, len)) {
        SearchRegionByLine(p, len);
        return;
    }
    const char* hay = p;
    if (m_matcher.FoldsBytes()) {
        CFindLineMatcher::FoldAscii(p, m_folded.data(), len);
        hay = m_folded.data();
    }
    const std::string_view haystack(hay, len);
    std::size_t pos = 0;
    while (pos < len && !Cancelled()) {
        const std::size_t at = CFindLineMatcher::FindBytes(haystack, needle, pos);
        if (at == std::string_view::npos) {
            if (!last) {
                CountLines(p + pos, len - pos);
            }
            return;
        }
        const char* before = FindLastByte(hay + pos, at - pos, '\n');
        const std::size_t lineStart = before ? static_cast<std::size_t>(before - hay) + 1 : pos;
        CountLines(p + pos, lineStart - pos);
        const char* nl = FindByte(hay + at, len - at, '\n');
        const std::size_t lineEnd = nl ? static_cast<std::size_t>(nl - hay) : len;
        MatchPhysicalLine(p + lineStart, hay + lineStart, lineEnd - lineStart);
        pos = lineEnd + 1;
    }
}

void CFindFileSearch::SearchRegionByLine(const char* p, std::size_t len)
{
    const char* end = p + len;
    while (p < end && !Cancelled()) {
        const char* nl = FindByte(p, static_cast<std::size_t>(end - p), '\n');
        const char* lineEnd = nl ? nl : end;
        SplitPhysicalLine(p, static_cast<std::size_t>(lineEnd - p));
        if (!nl) {
            break;
        }
        p = nl + 1;
    }
}

// Counts the lines of a stretch without a hit. Lines end with a line feed; a piece after the last
// one is the file's last line.
void CFindFileSearch::CountLines(const char* p, std::size_t len)
{
    const char* end = p + len;
    if (len <= kMax) {
        m_lineNumber += static_cast<int>(std::count(p, end, '\n'));
        m_lineNumber += len > 0 && end[-1] != '\n';
        return;
    }
    while (p < end) {
        const char* nl = FindByte(p, static_cast<std::size_t>(end - p), '\n');
        const char* lineEnd = nl ? nl : end;
        m_lineNumber += LinesOf(p, static_cast<std::size_t>(lineEnd - p));
        if (!nl) {
            break;
        }
        p = nl + 1;
    }
}

// A physical line that holds a hit of the byte search; `compared` is the same line folded.
void CFindFileSearch::MatchPhysicalLine(const char* raw, const char* compared, std::size_t len)
{
    const std::size_t textLen = len > 0 && raw[len - 1] == '\r' ? len - 1 : len;
    if (textLen > kMax) {
        SplitPhysicalLine(raw, len);
        return;
    }
    ++m_lineNumber;
    if (m_matcher.MatchesCompared({compared, textLen})) {
        (*m_sink)(m_lineNumber, {raw, textLen});
    }
}

// A physical line taken out of its carriage returns and cut into lines of the longest length;
// each is matched on its own.
void CFindFileSearch::SplitPhysicalLine(const char* raw, std::size_t len)
{
    m_line.clear();
    for (std::size_t i = 0; i < len; ++i) {
        if (raw[i] == '\r') {
            continue;
        }
        if (m_line.size() == kMax) {
            EmitLine({m_line.data(), m_line.size()});
            m_line.clear();
        }
        m_line.push_back(raw[i]);
    }
    EmitLine({m_line.data(), m_line.size()});
}

void CFindFileSearch::EmitLine(std::string_view text)
{
    ++m_lineNumber;
    if (m_matcher.MatchesLine(text)) {
        (*m_sink)(m_lineNumber, text);
    }
}
