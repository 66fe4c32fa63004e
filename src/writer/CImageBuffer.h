#pragma once

#include "hex/IntelHex.h"

#include <QString>

#include <memory>

struct CIspDeviceProfile;
struct CTextDumpScan;

// The flash writer's image: 64 KiB indexed by target address, the highest address of the last
// file load (the end address), and what was loaded. Lives on the user-interface thread; an
// operation works on a copy.
class CImageBuffer {
public:
    struct CRange {
        int start = 0;
        int length = 0;
    };

    CImageBuffer();
    CImageBuffer(const CImageBuffer& other);
    CImageBuffer& operator=(const CImageBuffer& other);

    ProgramImage& Image() { return *m_image; }
    const ProgramImage& Image() const { return *m_image; }
    int EndAddress() const { return m_endAddress; }
    bool FileLoaded() const { return m_fileLoaded; }
    qint64 FileLength() const { return m_fileLength; }
    const QString& Path() const { return m_path; }

    // The image's checksum for the production line: the low 16 bits of the sum of the image
    // bytes from the start of the mode's memory (0, or the EEPROM start) to the end address,
    // erased bytes counting 0xFF (for a HEX file in code mode the build summary's Quintark
    // checksum).
    std::uint16_t Checksum(const CIspDeviceProfile& profile, bool eepromMode) const;

    // Every byte 0xFF, end address 0, nothing loaded, no path.
    void Reset();

    // Loads a program file for the device and memory mode into a reset image: Intel HEX unless
    // the extension is "bin" or "rom" (without regard to case); such a file is a text dump when
    // it keeps to the dump's grammar, else a raw image of exactly RawRange's length placed at
    // its start, else refused with its path and the first line that is not dump text. Returns
    // the message to show, empty on success. Any failure resets the image, so nothing
    // half-loaded can be written.
    QString Open(const QString& path, const CIspDeviceProfile& profile, bool eepromMode);

    // What the hex view shows: code and EEPROM from 0 in code mode, the EEPROM in EEPROM mode.
    static CRange Shown(const CIspDeviceProfile& profile, bool eepromMode);
    // The memory a read of the mode covers, and so what a raw image file holds: the code in
    // code mode, the EEPROM in EEPROM mode.
    static CRange RawRange(const CIspDeviceProfile& profile, bool eepromMode);

private:
    QString OpenHex(const QString& path, const CIspDeviceProfile& profile, bool eepromMode);
    QString OpenImageFile(const QString& path, const CIspDeviceProfile& profile, bool eepromMode);
    QString CheckTextDumpRange(const CTextDumpScan& scan, const CIspDeviceProfile& profile,
                               bool eepromMode);

    std::unique_ptr<ProgramImage> m_image;
    int m_endAddress = 0;
    bool m_fileLoaded = false;
    qint64 m_fileLength = 0;
    QString m_path;
};
