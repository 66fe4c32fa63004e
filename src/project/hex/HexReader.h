#pragma once

#include "hex/IntelHex.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

// The one strict reader behind every HEX loader and scan. Grammar, one record a line:
//   ':' count(2) address(4) type(2) data(2 x count) checksum(2), hexadecimal of either case;
//   blanks, tabs and a carriage return may surround a record, and blank lines are skipped.
// Types: 00 data, 01 end of file, 02 extended segment address (base = value x 16), 04 extended
// linear address (base = value x 65536), 03 and 05 start addresses (read over). A data byte lies
// at base + record address + index, so banked images above 0xFFFF keep their places.
// The file is refused at the first line that breaks the grammar (text that is not a record, a
// record shorter or longer than its count, a bad checksum, an unknown type, an address record of
// the wrong length) and when it ends without an end record; the error names the line.
// Whatever follows the end record is not read.

struct CHexRecord {
    int count = 0;
    int type = 0;
    int line = 0;          // 1-based line of the file
    std::int64_t address = 0;  // of the first data byte, the base applied
    std::array<uint8_t, 255> data{};
};

class CHexRecordReader {
public:
    explicit CHexRecordReader(QIODevice& in);

    // The next data record; false at the end record, the end of the data or an error.
    bool Next(CHexRecord& record);
    // Empty while the file is whole so far; after Next returned false, empty only when the end
    // record was reached.
    const QString& Error() const { return m_error; }

private:
    bool ReadLine(QByteArray& line);
    bool ParseRecord(const QByteArray& line, CHexRecord& record);
    bool Fail(const QString& reason);

    QIODevice& m_in;
    QString m_error;
    bool m_done = false;
    int m_line = 0;
    std::int64_t m_base = 0;
};

// The stored bytes of a file, in aligned 16-byte blocks keyed by their first address: the
// rewrite keeps every byte at its own address, above 0xFFFF too. 0xFF where nothing was loaded.
using CHexBlocks = std::map<std::int64_t, std::array<uint8_t, 16>>;

struct CHexScan {
    bool opened = false;
    QString error;           // why the file is not whole; empty when it is
    bool anyRecord = false;  // a data record counted toward lowest/highest
    std::int64_t lowest = 0;
    std::int64_t highest = 0;  // 0 when no data record; past 0xFFFF for banked images
    qint64 dataBytes = 0;      // every data byte of every data record
    qint64 storedBytes = 0;    // those of them that fell inside the 64 KiB image
    uint32_t sum = 0;          // of every data byte, modulo 2^32

    bool Whole() const { return opened && error.isEmpty(); }
};

// Reads records from the device, storing data bytes into image and blocks when they are given
// (neither is cleared first). Bytes above 0xFFFF go to blocks only.
CHexScan ScanHexRecords(QIODevice& in, ProgramImage* image, CHexBlocks* blocks = nullptr);

// Opens a HEX file for reading. Anything but a readable regular file (missing, a directory, a
// FIFO that would block) fails.
bool OpenHexFile(QFile& file);

// ScanHexRecords on a file; opened == false when OpenHexFile fails.
CHexScan ScanHexFile(const QString& path, ProgramImage* image, CHexBlocks* blocks = nullptr);
