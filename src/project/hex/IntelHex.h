#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Intel HEX files: the project's link output, its 16-byte rewrite and the images the download and
// the flash writers load. Every reader below is the one strict reader of HexReader.h: a file that
// is not whole (a short or long record, a bad checksum, an unknown record type, no end record)
// loads nothing, and the reason names its line. Extended address records place data above 0xFFFF
// (banked images); the 64 KiB image holds the bytes below it.

// A 64 KiB program image; every loader below fills it with 0xFF before loading.
using ProgramImage = std::array<uint8_t, 65536>;

void ClearImage(ProgramImage& image);

// The text that says why a file was refused: "File Open Error" when it cannot be opened, else
// "<path>: line N: <reason>" (or "<path>: no end record").
struct CHexScan;
QString HexFileError(const QString& path, const CHexScan& scan);

// Where the readers below were refused, they say why in *error when error is given; a file read
// whole leaves *error empty.

// Loads the data records; returns the highest data address (address + count - 1, at most 0xFFFF),
// 0 when there is none or the file cannot be opened or is not whole (the image then stays 0xFF).
int ReadImage(const QString& path, ProgramImage& image, QString* error = nullptr);

// Number of data bytes in data records; -1 when the file cannot be opened or is not whole.
int CountDataBytes(const QString& path, QString* error = nullptr);

// Loads the data records for the flash update; returns the highest data address, or -1 when the
// file cannot be opened, is not whole or holds data above 0xFFFF (the image then stays 0xFF).
int LoadForFlash(const QString& path, ProgramImage& image, QString* error = nullptr);

// The build summary's scans. The sum of every data byte of every data record, modulo 2^32; the
// highest data address (address + count - 1). Both 0 when none, unopenable or not whole.
uint32_t ScanDataSum(const QString& path);
int ScanProgramSize(const QString& path);

// Rewrites the file as 16-byte data records plus the end record, with an extended linear address
// record before the records of each 64 KiB bank above the first. The new text is written to
// "temp.hex" in the file's directory and then renamed over the file, so a failure at any step
// leaves the original whole. False when the file cannot be read or is not whole, or the write or
// the replacement fails.
bool NormaliseHexFile(const QString& path, QString* error = nullptr);

// What the flash writer's loader reports.
struct CHexLoadResult {
    bool ok = false;
    int lowest = 0;     // lowest data address
    int highest = 0;    // highest data address (address + count - 1); past 0xFFFF for banks
    int dataBytes = 0;  // data bytes stored into the image
    qint64 fileLength = 0;
    QString message;  // the text to show when !ok
};

// The flash writer's loader: fills the image with 0xFF, loads the file and checks its range against
// the device's code size and EEPROM size (the EEPROM follows the code). On a failed check the image
// is left all 0xFF again.
CHexLoadResult LoadHexFile(const QString& path, ProgramImage& image, int codeSize, int eepromSize,
                           bool eepromMode);
