/*
 * Reads Intel HEX text record by record and gathers its data bytes into a program image, 16-byte
 * blocks and totals. CHexRecordReader::Next reads a line, has ParseRecord check and decode it, and
 * hands out only data records; address records merely change the base that later data records are
 * added to. The first error or the end record sets m_done, after which Next returns false.
 * ScanHexRecords runs that loop and then takes the reader's error, so its totals also cover the
 * records before a failure.
 */
#include "hex/HexReader.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// A colon and two digits for each byte: count, two address bytes, type, up to 255 data bytes and
// checksum. That is 1 + 2 * 260 = 521 characters.
constexpr int kLongestRecord = 1 + 2 * (1 + 2 + 1 + 255 + 1);
// Room for blanks around the longest record; a longer line is refused without reading it whole.
constexpr int kLongestLine = 1024;
constexpr std::int64_t kLastLinearAddress = 0xFFFFFFFF;
constexpr int kImageSize = static_cast<int>(std::tuple_size_v<ProgramImage>);

enum RecordType {
    kData = 0,
    kEnd = 1,
    kSegmentBase = 2,
    kSegmentStart = 3,
    kLinearBase = 4,
    kLinearStart = 5,
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Decodes the hexadecimal pairs after the colon; false on any other character or an odd count.
bool DecodePairs(const char* text, int length, std::vector<uint8_t>& bytes)
{
    if (length % 2 != 0) {
        return false;
    }
    bytes.clear();
    for (int i = 0; i < length; i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

}  // namespace

// The reader keeps a reference, so the device must outlive it.
CHexRecordReader::CHexRecordReader(QIODevice& in)
    : m_in(in)
{}

// The result is always false, so that callers can record the error and return in one statement.
// The line number is left out while m_line is 0.
bool CHexRecordReader::Fail(const QString& reason)
{
    m_error = m_line > 0 ? QStringLiteral("line %1: %2").arg(m_line).arg(reason) : reason;
    m_done = true;
    return false;
}

// A last line without a line feed still counts as a line. False means either the end of the input
// or a line that is too long; m_done tells the two apart.
bool CHexRecordReader::ReadLine(QByteArray& line)
{
    line.clear();
    char c = 0;
    bool any = false;
    while (m_in.getChar(&c)) {
        any = true;
        if (c == '\n') {
            return true;
        }
        if (line.size() >= kLongestLine) {
            // Next counts a line only after it was read, so the line that fails here is counted
            // before Fail uses the number.
            ++m_line;
            return Fail(QStringLiteral("longer than any record"));
        }
        line.append(c);
    }
    return any;
}

bool CHexRecordReader::ParseRecord(const QByteArray& line, CHexRecord& record)
{
    const char* begin = line.constData();
    const char* end = begin + line.size();
    while (begin < end && IsBlank(*begin)) {
        ++begin;
    }
    while (end > begin && IsBlank(end[-1])) {
        --end;
    }
    if (begin == end) {
        return true;  // a blank line
    }
    if (*begin != ':') {
        return Fail(QStringLiteral("not a HEX record"));
    }
    std::vector<uint8_t> bytes;
    if (!DecodePairs(begin + 1, static_cast<int>(end - begin - 1), bytes)) {
        return Fail(QStringLiteral("not a HEX record (a character that is not a hexadecimal "
                                   "digit, or an odd number of digits)"));
    }
    // The five bytes besides the data are the count, two address bytes, the type and the checksum;
    // a count of 16 therefore needs exactly 21 bytes.
    if (bytes.size() < 5 || static_cast<int>(bytes.size()) < 5 + bytes[0]) {
        return Fail(QStringLiteral("record shorter than its byte count"));
    }
    if (static_cast<int>(bytes.size()) > 5 + bytes[0]) {
        return Fail(QStringLiteral("record longer than its byte count"));
    }
    uint8_t sum = 0;
    for (const uint8_t b : bytes) {
        sum = static_cast<uint8_t>(sum + b);
    }
    if (sum != 0) {
        // The sum of all bytes, checksum included, must be 0 modulo 256. For ":0100000001FF" it is
        // 1, so the expected checksum is FF - 1 = FE.
        const uint8_t expected = static_cast<uint8_t>(bytes.back() - sum);
        return Fail(QString::asprintf("bad checksum %2.2X (%2.2X expected)", bytes.back(), expected));
    }
    record.count = bytes[0];
    record.type = bytes[3];
    record.line = m_line;
    const int offset = bytes[1] * 256 + bytes[2];
    std::copy(bytes.begin() + 4, bytes.end() - 1, record.data.begin());
    // Only a record with two data bytes has a value to read; the address records below refuse any
    // other count.
    const int value = record.count == 2 ? bytes[4] * 256 + bytes[5] : 0;
    switch (record.type) {
    case kData:
        record.address = m_base + offset;
        // With base 0xFFFF0000 and offset 0xFFF0, 16 bytes end exactly at the limit and pass,
        // while 17 fail.
        if (record.address + record.count - 1 > kLastLinearAddress) {
            return Fail(QStringLiteral("record runs past address 0xFFFFFFFF"));
        }
        return true;
    case kEnd:
        return true;
    case kSegmentBase:
    case kLinearBase:
        if (record.count != 2) {
            return Fail(QStringLiteral("extended address record with %1 bytes").arg(record.count));
        }
        // The new base replaces the old one and holds until the next address record. Segment value
        // 0x1000 and linear value 0x0001 both give 0x10000.
        m_base = record.type == kSegmentBase ? std::int64_t{value} * 16 : std::int64_t{value} << 16;
        return true;
    // Start addresses are accepted but not used; Next passes over them.
    case kSegmentStart:
    case kLinearStart:
        return true;
    default:
        return Fail(QString::asprintf("unsupported record type %2.2X", record.type));
    }
}

bool CHexRecordReader::Next(CHexRecord& record)
{
    QByteArray line;
    line.reserve(kLongestRecord);
    while (!m_done) {
        if (!ReadLine(line)) {
            // A line that was too long has already set its own error, which must not be
            // overwritten. A missing end record belongs to no line, so the number is cleared
            // first.
            if (!m_done) {
                m_line = 0;
                Fail(QStringLiteral("no end record"));
            }
            return false;
        }
        if (m_done) {
            return false;
        }
        ++m_line;
        // ParseRecord accepts a blank line without filling the record; the -1 keeps the type of an
        // earlier record from being taken for this line's.
        record.type = -1;
        if (!ParseRecord(line, record)) {
            return false;
        }
        if (record.type == kEnd) {
            m_done = true;
            return false;
        }
        if (record.type == kData) {
            return true;
        }
    }
    return false;
}

CHexScan ScanHexRecords(QIODevice& in, ProgramImage* image, CHexBlocks* blocks)
{
    CHexScan scan;
    scan.opened = true;
    CHexRecordReader reader(in);
    CHexRecord record;
    while (reader.Next(record)) {
        const std::int64_t last = record.address + record.count - 1;
        // An empty data record would give a last address below its first, so it must not touch the
        // range.
        if (record.count > 0) {
            scan.lowest = scan.anyRecord ? std::min(scan.lowest, record.address) : record.address;
            scan.highest = std::max(scan.highest, last);
            scan.anyRecord = true;
        }
        scan.dataBytes += record.count;
        for (int i = 0; i < record.count; ++i) {
            const uint8_t byte = record.data[static_cast<size_t>(i)];
            const std::int64_t address = record.address + i;
            scan.sum += byte;
            // Bytes beyond the image still count in dataBytes and sum. storedBytes goes by the
            // address alone, even when no image is given, and an address written twice counts
            // twice.
            if (address < kImageSize) {
                ++scan.storedBytes;
                if (image != nullptr) {
                    (*image)[static_cast<size_t>(address)] = byte;
                }
            }
            if (blocks != nullptr) {
                // Address 0x1234 falls in block 0x1230 at index 4. A new block is filled with
                // 0xFF, so positions that no record writes read as 0xFF.
                auto [block, fresh] = blocks->try_emplace(address & ~std::int64_t{15});
                if (fresh) {
                    block->second.fill(0xFF);
                }
                block->second[static_cast<size_t>(address & 15)] = byte;
            }
        }
    }
    scan.error = reader.Error();
    return scan;
}

bool OpenHexFile(QFile& file)
{
    // Checked before opening: opening a FIFO for reading would block until a writer appears.
    return QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly);
}

CHexScan ScanHexFile(const QString& path, ProgramImage* image, CHexBlocks* blocks)
{
    QFile file(path);
    if (!OpenHexFile(file)) {
        return {};
    }
    return ScanHexRecords(file, image, blocks);
}
