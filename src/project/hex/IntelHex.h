#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Intel HEX files with 16-bit addressing: the project's link output, its 16-byte rewrite and the
// images the flash writer loads. Only data (00) and end-of-file (01) records mean anything; other
// record types are read over, no address offset is ever applied and checksums are not verified.
// Every reader streams the file and stops at the end record or the end of the data.

// A 64 KiB program image; every loader below fills it with 0xFF before loading.
using ProgramImage = std::array<uint8_t, 65536>;

void ClearImage(ProgramImage& image);

// Loads the data records; returns the highest data address (address + count - 1, at most 0xFFFF),
// 0 when there is none or the file cannot be opened.
int ReadImage(const QString& path, ProgramImage& image);

// Number of data bytes in data records; -1 when the file cannot be opened (the caller shows
// "File Open Error").
int CountDataBytes(const QString& path);

// Loads the data records for the flash update; returns the highest address over all records before
// the end record, whatever their type (at most 0xFFFF), or -1 when the file cannot be opened.
int LoadForFlash(const QString& path, ProgramImage& image);

// The build summary's scans. The sum of every data byte of every data record, modulo 2^32 (0 when
// unopenable); the highest data address (address + count - 1, 0 when none or unopenable).
uint32_t ScanDataSum(const QString& path);
int ScanProgramSize(const QString& path);

// Rewrites the file as 16-byte data records plus the end record. The new text is written to
// "temp.hex" in the file's directory and then renamed over the file, so a failure at any step
// leaves the original whole. False when the file cannot be read or the replacement fails.
bool NormaliseHexFile(const QString& path);

// What the flash writer's loader reports.
struct CHexLoadResult {
    bool ok = false;
    int lowest = 0;     // lowest record address over all records before the end record
    int highest = 0;    // highest address (address + count - 1) over the same records
    int dataBytes = 0;  // data bytes stored into the image
    qint64 fileLength = 0;
    QString message;  // the text to show when !ok
};

// The flash writer's loader: fills the image with 0xFF, loads the file and checks its range against
// the device's code size and EEPROM size (the EEPROM follows the code). On a failed check the image
// is left all 0xFF again.
CHexLoadResult LoadHexFile(const QString& path, ProgramImage& image, int codeSize, int eepromSize,
                           bool eepromMode);
