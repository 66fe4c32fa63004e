/*
 * Reads a text dump into a program image and reports the address range it covers. ParseTextDump
 * skips line ends and comments and gathers up to sixteen values at a time through CDumpReader,
 * which holds the position and line number. A group is stored after all its values have been read,
 * so a bad one leaves earlier groups in the image but adds nothing itself.
 */
#include "writer/TextDump.h"

#include "host/NumberText.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

constexpr int kLineValues = 16;
constexpr int kImageSize = 0x10000;

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Keeps a reference to the text, which must outlive the reader. Peek and SkipLineEnd do not check
// for the end; callers test AtEnd first.
class CDumpReader {
public:
    explicit CDumpReader(const QByteArray& text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return m_text[m_pos]; }
    int Line() const { return m_line; }
    void SkipLineEnd()
    {
        if (m_text[m_pos++] == '\n') {
            ++m_line;
        }
    }
    void SkipComment()
    {
        while (!AtEnd() && Peek() != '\n') {
            ++m_pos;
        }
        if (!AtEnd()) {
            SkipLineEnd();
        }
    }
    enum class EValue { Bad, InLine, LineEnded };
    // One value with its separator.
    EValue Value(std::uint8_t& value)
    {
        // The length test comes first, so a lone digit at the end is Bad rather than read past the
        // text.
        if (m_pos + 2 > m_text.size() || !IsHexDigit(m_text[m_pos]) ||
            !IsHexDigit(m_text[m_pos + 1])) {
            return EValue::Bad;
        }
        value = static_cast<std::uint8_t>(
            NumberText::ParseHex(QString::fromLatin1(m_text.mid(m_pos, 2))) & 0xFF);
        m_pos += 2;
        if (AtEnd()) {
            return EValue::LineEnded;
        }
        const char separator = m_text[m_pos++];
        if (IsHexDigit(separator)) {
            return EValue::Bad;
        }
        // A '\r' without '\n' is an ordinary separator, and the values go on.
        if (separator == '\r' && !AtEnd() && Peek() == '\n') {
            ++m_pos;
        } else if (separator != '\n') {
            return EValue::InLine;
        }
        ++m_line;
        return EValue::LineEnded;
    }

private:
    const QByteArray& m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
};

}  // namespace

CTextDumpScan ParseTextDump(const QByteArray& text, ProgramImage& image)
{
    CTextDumpScan scan;
    scan.opened = true;
    CDumpReader reader(text);
    long long next = 0;  // number of the next value
    while (!reader.AtEnd()) {
        const char c = reader.Peek();
        if (c == '\n' || c == '\r') {
            reader.SkipLineEnd();
            continue;
        }
        if (c == '/') {
            reader.SkipComment();
            continue;
        }
        // Taken before reading, because Value already advances the count when it consumes a line
        // end.
        const int line = reader.Line();
        std::array<std::uint8_t, kLineValues> values{};
        int count = 0;
        CDumpReader::EValue read = CDumpReader::EValue::InLine;
        while (count < kLineValues && read == CDumpReader::EValue::InLine && !reader.AtEnd()) {
            read = reader.Value(values[static_cast<std::size_t>(count)]);
            count += read == CDumpReader::EValue::Bad ? 0 : 1;
        }
        if (read == CDumpReader::EValue::Bad) {
            scan.badLine = line;
            return scan;
        }
        for (int i = 0; i < count; ++i) {
            // Of 65540 values the last four are dropped here, yet highest becomes 65539, which
            // shows the caller the overrun.
            if (next + i < kImageSize) {
                image[static_cast<std::size_t>(next + i)] = values[static_cast<std::size_t>(i)];
            }
        }
        if (!scan.anyStored) {
            scan.lowest = static_cast<int>(std::min<long long>(next, INT_MAX));
            scan.anyStored = true;
        }
        scan.highest = static_cast<int>(std::min<long long>(next + count - 1, INT_MAX));
        next += count;
    }
    return scan;
}
