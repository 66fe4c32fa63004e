#pragma once

#include "hex/IntelHex.h"

#include <QFile>
#include <QIODevice>

#include <vector>

// The one reader behind every HEX loader and scan. Grammar, read byte by byte:
//   skip to ':'; four two-character fields count, address high, address low, type; each field
//   is hexadecimal up to its first non-hexadecimal character (so "1G" is 1 and "G1" is 0);
//   type 01 ends the file; then count data fields; then, for some readers, a checksum field
//   that is read and ignored. The others resynchronise on the next ':' instead, which differs
//   only on malformed text (a ':' inside the checksum field is swallowed by the first kind).
// A record that the end of the data cuts short is dropped whole, never padded.

struct CHexRecord {
    int count = 0;
    int address = 0;
    int type = 0;
    std::array<uint8_t, 255> data{};
};

class CHexRecordReader {
public:
    CHexRecordReader(QIODevice& in, bool readChecksum);

    // The next record before the end record; false at the end record or the end of the data.
    bool Next(CHexRecord& record);

private:
    bool Fill();
    bool SkipToColon();
    bool ReadField(int& value);

    QIODevice& m_in;
    bool m_readChecksum;
    bool m_done = false;
    std::vector<char> m_buffer;
    qint64 m_pos = 0;
    qint64 m_len = 0;
};

struct CHexReadOptions {
    bool allRecordsHighest = false;  // highest/lowest over every record, not just data records
    bool readChecksum = false;
};

struct CHexScan {
    bool opened = false;
    bool anyRecord = false;  // a record counted toward lowest/highest
    int lowest = 0;
    int highest = 0;         // 0 when no record counted; may pass 0xFFFF for a wrapping record
    qint64 dataBytes = 0;    // every data byte of every data record
    qint64 storedBytes = 0;  // those of them that fell inside the image
    uint32_t sum = 0;        // of every data byte, modulo 2^32
};

// Reads records from the device, storing data bytes into image when one is given (the image is
// not cleared first).
CHexScan ScanHexRecords(QIODevice& in, const CHexReadOptions& options, ProgramImage* image);

// Opens a HEX file for reading. Anything but a readable regular file (missing, a directory, a
// FIFO that would block) fails.
bool OpenHexFile(QFile& file);

// ScanHexRecords on a file; opened == false when OpenHexFile fails.
CHexScan ScanHexFile(const QString& path, const CHexReadOptions& options, ProgramImage* image);
