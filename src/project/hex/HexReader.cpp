/*
 * Streams HEX text through a fixed-size buffer and turns it into records and scan totals. Fill
 * reloads the buffer when it is used up, SkipToColon and ReadField consume it, Next assembles one
 * record, and ScanHexRecords loops over Next to gather range, counts and sum. Reading only moves
 * forward, and a record or even a single field may straddle two loads.
 */
#include "hex/HexReader.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kChunk = 64 * 1024;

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

}  // namespace

CHexRecordReader::CHexRecordReader(QIODevice& in, bool readChecksum)
    : m_in(in),
      m_readChecksum(readChecksum),
      m_buffer(kChunk)
{}

bool CHexRecordReader::Fill()
{
    if (m_pos < m_len) {
        return true;
    }
    // A read error ends the data just as the end of the file does.
    m_len = std::max<qint64>(m_in.read(m_buffer.data(), kChunk), 0);
    m_pos = 0;
    return m_len > 0;
}

bool CHexRecordReader::SkipToColon()
{
    while (Fill()) {
        const char* begin = m_buffer.data() + m_pos;
        const void* colon = std::memchr(begin, ':', static_cast<size_t>(m_len - m_pos));
        if (colon != nullptr) {
            m_pos += static_cast<const char*>(colon) - begin + 1;
            return true;
        }
        // No colon in the rest of the buffer: marking it as used makes Fill load the next chunk.
        m_pos = m_len;
    }
    return false;
}

bool CHexRecordReader::ReadField(int& value)
{
    char field[2];
    // Both characters are taken before either is judged, so a malformed field still uses up two
    // and the following fields stay aligned.
    for (char& c : field) {
        if (!Fill()) {
            return false;
        }
        c = m_buffer[static_cast<size_t>(m_pos++)];
    }
    value = 0;
    for (char c : field) {
        const int digit = HexDigit(c);
        if (digit < 0) {
            break;
        }
        value = value * 16 + digit;
    }
    return true;
}

bool CHexRecordReader::Next(CHexRecord& record)
{
    int high = 0;
    int low = 0;
    if (m_done || !SkipToColon() || !ReadField(record.count) || !ReadField(high) ||
        !ReadField(low) || !ReadField(record.type) || record.type == 1) {
        // Every failure sets this, so later calls keep returning false and text behind the end
        // record is never read.
        m_done = true;
        return false;
    }
    record.address = high * 256 + low;
    // The count comes from two hexadecimal digits, so it is at most 255 and fits the data array.
    for (int i = 0; i < record.count; ++i) {
        int value = 0;
        if (!ReadField(value)) {
            m_done = true;
            return false;
        }
        record.data[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
    }
    if (m_readChecksum) {
        int ignored = 0;
        ReadField(ignored);  // missing at the end of the data: the record still counts
    }
    return true;
}

CHexScan ScanHexRecords(QIODevice& in, const CHexReadOptions& options, ProgramImage* image)
{
    CHexScan scan;
    scan.opened = true;
    CHexRecordReader reader(in, options.readChecksum);
    CHexRecord record;
    while (reader.Next(record)) {
        const bool isData = record.type == 0;
        if (isData || options.allRecordsHighest) {
            // A record without data gives address - 1; at address 0 that is -1, which the maximum
            // with 0 discards.
            const int last = record.address + record.count - 1;
            // The first record replaces the initial 0, which would otherwise always remain the
            // lowest.
            scan.lowest = scan.anyRecord ? std::min(scan.lowest, record.address) : record.address;
            scan.highest = std::max(scan.highest, last);
            scan.anyRecord = true;
        }
        if (!isData) {
            continue;
        }
        scan.dataBytes += record.count;
        for (int i = 0; i < record.count; ++i) {
            const uint8_t byte = record.data[static_cast<size_t>(i)];
            scan.sum += byte;
            const int address = record.address + i;
            // Bytes past the image are summed and counted but neither stored nor wrapped: 16 bytes
            // at 0xFFF8 store 8 and put the highest address at 0x10007.
            if (address < static_cast<int>(std::tuple_size_v<ProgramImage>)) {
                ++scan.storedBytes;
                if (image != nullptr) {
                    (*image)[static_cast<size_t>(address)] = byte;
                }
            }
        }
    }
    return scan;
}

bool OpenHexFile(QFile& file)
{
    // Checked before opening: opening a FIFO for reading would block until a writer appears.
    return QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly);
}

CHexScan ScanHexFile(const QString& path, const CHexReadOptions& options, ProgramImage* image)
{
    QFile file(path);
    if (!OpenHexFile(file)) {
        return {};
    }
    return ScanHexRecords(file, options, image);
}
