#pragma once

#include "ide/FindLineMatcher.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

// Searches one file for the lines a CFindLineMatcher accepts.
//  - A line is read up to its line feed or up to 65535 characters (bytes), whichever comes
//    first; carriage returns are dropped and not counted; a longer line goes on as the next line.
//    Lines are numbered from 1; a last line without a line feed is a line.
//  - A file whose first block holds a NUL byte is binary and not searched.
//  - The file is read in large blocks and searched for the text as bytes; only the lines around a
//    hit are looked at one by one, so a line that does not match costs no copy, and lines are
//    counted only as far as a hit (or the end of a block that more of the file follows). Blocks with a
//    carriage return inside a line, and case-insensitive searches for non-ASCII texts, go line by
//    line instead.
// One object per worker thread: it keeps its buffers from file to file.
class CFindFileSearch {
public:
    static constexpr std::size_t kMaxLineLength = 65535;
    static constexpr std::size_t kDefaultBlockSize = std::size_t(1) << 20;

    enum class Outcome { Searched, NotOpened, Binary, Cancelled };
    // A matching line: its number and its text as read (without line break and carriage returns).
    using LineSink = std::function<void(int lineNumber, std::string_view text)>;

    // blockSize is raised to twice the longest line when smaller.
    explicit CFindFileSearch(const CFindLineMatcher& matcher,
                             std::size_t blockSize = kDefaultBlockSize);

    // Reports every matching line of the file, each once. Stops soon after `cancel` is set.
    Outcome Search(const QString& path, const std::atomic<bool>& cancel, const LineSink& sink);

private:
    std::size_t CompleteLinesEnd(std::size_t& have);
    std::size_t CutLongLine(std::size_t have);
    void SearchRegion(const char* p, std::size_t len, bool last);
    void SearchRegionByLine(const char* p, std::size_t len);
    void CountLines(const char* p, std::size_t len);
    void MatchPhysicalLine(const char* raw, const char* compared, std::size_t len);
    void SplitPhysicalLine(const char* raw, std::size_t len);
    void EmitLine(std::string_view text);
    bool Cancelled() const { return m_cancel->load(std::memory_order_relaxed); }

    const CFindLineMatcher& m_matcher;
    std::vector<char> m_block;
    std::vector<char> m_folded;
    std::vector<char> m_line;  // a line with its carriage returns taken out
    int m_lineNumber = 0;      // lines done so far in the current file
    const std::atomic<bool>* m_cancel = nullptr;
    const LineSink* m_sink = nullptr;
};
