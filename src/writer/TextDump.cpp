/*
 * Reads a text dump of two-digit hex values into a program image and reports which addresses it
 * covered. LoadTextDump fetches the file and ParseTextDump walks it with a CDumpReader in rows of
 * up to 16 values. Addresses are not in the text: a value's address is its position, counted from
 * 0, so skipped rows must still be counted.
 */
#include "writer/TextDump.h"

#include "hex/HexReader.h"
#include "host/NumberText.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <climits>

namespace {

constexpr int kLineValues = 16;
constexpr int kImageSize = 0x10000;

// A forward cursor over the text. It holds a reference, so the text must outlive it, and Peek may
// be called only when AtEnd is false.
class CDumpReader {
public:
    explicit CDumpReader(const QByteArray& text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return m_text[m_pos]; }
    void Skip() { ++m_pos; }
    void SkipComment()
    {
        while (!AtEnd() && Peek() != '\n') {
            ++m_pos;
        }
        if (!AtEnd()) {
            ++m_pos;
        }
    }
    // One value with its separator; true when the separator ended the line.
    bool Value(std::uint8_t& value)
    {
        // At the end of the text the field may be shorter than two characters; advancing by its
        // real size keeps the position within the text.
        const QByteArray field = m_text.mid(m_pos, 2);
        m_pos += field.size();
        value = static_cast<std::uint8_t>(NumberText::ParseHex(QString::fromLatin1(field)) & 0xFF);
        if (AtEnd()) {
            return true;
        }
        const char separator = m_text[m_pos++];
        // "\r\n" is taken as one line end. A '\r' alone is an ordinary separator and the row goes
        // on.
        if (separator == '\r' && !AtEnd() && Peek() == '\n') {
            ++m_pos;
            return true;
        }
        return separator == '\n';
    }

private:
    const QByteArray& m_text;
    qsizetype m_pos = 0;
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
            reader.Skip();
            continue;
        }
        // Comments are recognised only where a row would begin, not between the values of one.
        if (c == '/') {
            reader.SkipComment();
            continue;
        }
        std::array<std::uint8_t, kLineValues> values{};
        int count = 0;
        bool lineEnded = false;
        // A row ends at the line end or after 16 values, so a line of 20 values makes rows of 16
        // and 4.
        while (count < kLineValues && !lineEnded && !reader.AtEnd()) {
            lineEnded = reader.Value(values[static_cast<std::size_t>(count++)]);
        }
        // A full row of zeros leaves the image and the scan's bounds untouched; a shorter row of
        // zeros is stored.
        const bool allZero = count == kLineValues && std::all_of(values.begin(), values.end(),
                                                                 [](auto v) { return v == 0; });
        if (!allZero) {
            for (int i = 0; i < count; ++i) {
                // Values past 64 KiB are not stored, yet they still raise scan.highest, so the
                // caller can see that the dump was too long.
                if (next + i < kImageSize) {
                    image[static_cast<std::size_t>(next + i)] = values[static_cast<std::size_t>(i)];
                }
            }
            if (!scan.anyStored) {
                scan.lowest = static_cast<int>(std::min<long long>(next, INT_MAX));
                scan.anyStored = true;
            }
            scan.highest = static_cast<int>(std::min<long long>(next + count - 1, INT_MAX));
        }
        // Skipped rows count too: after a zero row at 0x10 the next row belongs at 0x20.
        next += count;
    }
    return scan;
}

CTextDumpScan LoadTextDump(const QString& path, ProgramImage& image)
{
    QFile file(path);
    if (!OpenHexFile(file)) {  // regular files only: a FIFO would block
        return {};
    }
    // An image of 64 KiB takes 200 KiB of text; anything far beyond that is not one.
    constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    return ParseTextDump(file.read(kMaxBytes), image);
}
