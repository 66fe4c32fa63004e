/*
 * Holds the memory image that a hex file, text dump or raw binary is loaded into, together with
 * the highest address in use. Open picks a loader by file extension; each loader resets the buffer
 * first and returns an empty string for success or the message to show. Code starts at address 0
 * and EEPROM follows directly at codeSize, and EEPROM mode keeps those addresses instead of
 * starting from 0.
 */
#include "writer/CImageBuffer.h"

#include "hex/HexReader.h"
#include "isp/IspDeviceProfile.h"
#include "writer/TextDump.h"

#include <QFile>

namespace {

const QString kFileOpenError = QStringLiteral("File Open Error");

QString EepromRangeMessage(const CIspDeviceProfile& p)
{
    // The upper bound is inclusive: codeSize 0x2000 and eepromSize 0x400 give 0x2000~0x23FF.
    return QString::asprintf("Adderss Range must fit to 0x%4.4X~0x%4.4X.", p.codeSize,
                             p.codeSize + p.eepromSize - 1);
}

QString CodeRangeMessage(int lastAddress)
{
    return QString::asprintf("Adderss Range must fit to 0x0000~0x%4.4X.", lastAddress);
}

}  // namespace

CImageBuffer::CImageBuffer() : m_image(std::make_unique<ProgramImage>())
{
    ClearImage(*m_image);
}

// Copies the image itself, not the pointer, so a later load into one buffer leaves the other
// unchanged.
CImageBuffer::CImageBuffer(const CImageBuffer& other)
    : m_image(std::make_unique<ProgramImage>(*other.m_image)),
      m_endAddress(other.m_endAddress),
      m_fileLoaded(other.m_fileLoaded),
      m_fileLength(other.m_fileLength),
      m_path(other.m_path)
{}

CImageBuffer& CImageBuffer::operator=(const CImageBuffer& other)
{
    if (this != &other) {
        *m_image = *other.m_image;
        m_endAddress = other.m_endAddress;
        m_fileLoaded = other.m_fileLoaded;
        m_fileLength = other.m_fileLength;
        m_path = other.m_path;
    }
    return *this;
}

void CImageBuffer::Reset()
{
    ClearImage(*m_image);
    m_endAddress = 0;
    m_fileLoaded = false;
    m_fileLength = 0;
    m_path.clear();
}

// Outside EEPROM mode this spans both memories, unlike RawRange, which stops at the end of code:
// with sizes 0x2000 and 0x400 the lengths are 0x2400 and 0x2000.
CImageBuffer::CRange CImageBuffer::Shown(const CIspDeviceProfile& profile, bool eepromMode)
{
    if (eepromMode) {
        return {profile.codeSize, profile.eepromSize};
    }
    return {0, profile.codeSize + profile.eepromSize};
}

QString CImageBuffer::Open(const QString& path, const CIspDeviceProfile& profile, bool eepromMode)
{
    const QString extension = path.mid(path.lastIndexOf(u'.') + 1).toLower();
    // Without a dot the extension is the whole path, so the contains test sends a file called just
    // "bin" to the hex loader.
    const bool dump = path.contains(u'.') && (extension == u"bin" || extension == u"rom");
    const QString message =
        dump ? OpenImageFile(path, profile, eepromMode) : OpenHex(path, profile, eepromMode);
    if (!message.isEmpty()) {
        // A loader can fail after it has set the path or stored some bytes; this second reset
        // leaves nothing of the failed file behind.
        Reset();
    }
    return message;
}

QString CImageBuffer::OpenHex(const QString& path, const CIspDeviceProfile& profile,
                              bool eepromMode)
{
    Reset();
    m_path = path;
    const CHexLoadResult result =
        LoadHexFile(path, *m_image, profile.codeSize, profile.eepromSize, eepromMode);
    m_fileLength = result.fileLength;
    if (!result.ok) {
        return result.message;
    }
    m_endAddress = result.highest;
    m_fileLoaded = true;
    return {};
}

// Sums the bytes from the start of the mode's range up to and including m_endAddress, modulo
// 65536: 300 bytes of 0xFF make 76500, which gives 10964. The end follows the loaded data, not the
// size of the memory.
std::uint16_t CImageBuffer::Checksum(const CIspDeviceProfile& profile, bool eepromMode) const
{
    std::uint32_t sum = 0;
    for (int a = RawRange(profile, eepromMode).start; a <= m_endAddress && a <= 0xFFFF; ++a) {
        sum += (*m_image)[static_cast<std::size_t>(a)];
    }
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

CImageBuffer::CRange CImageBuffer::RawRange(const CIspDeviceProfile& profile, bool eepromMode)
{
    if (eepromMode) {
        return {profile.codeSize, profile.eepromSize};
    }
    return {0, profile.codeSize};
}

// A .bin or .rom file: a text dump when its text keeps to the dump's grammar, else a raw image
// when it has exactly the size of the memory of the mode (what a read saves), else refused.
QString CImageBuffer::OpenImageFile(const QString& path, const CIspDeviceProfile& profile,
                                    bool eepromMode)
{
    Reset();
    QFile file(path);
    if (!OpenHexFile(file)) {  // regular files only: a FIFO would block
        return kFileOpenError;
    }
    // An image of 64 KiB takes 200 KiB of text; anything far beyond that is not one.
    constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    const QByteArray bytes = file.read(kMaxBytes);
    m_path = path;
    // The parser is given the image itself, so values from good lines may already be stored when a
    // bad line turns up.
    const CTextDumpScan scan = ParseTextDump(bytes, *m_image);
    if (scan.badLine == 0) {
        return scan.anyStored
                   ? CheckTextDumpRange(scan, profile, eepromMode)
                   : QStringLiteral("%1: the text dump holds no values").arg(path);
    }
    const CRange raw = RawRange(profile, eepromMode);
    // The atEnd test makes sure that nothing follows the bytes that were read, since the read
    // stops at kMaxBytes.
    if (bytes.size() != raw.length || !file.atEnd()) {
        return QStringLiteral("%1: line %2 is not a text dump line, and a raw image holds "
                              "exactly %3 bytes (this file has %4)")
            .arg(path)
            .arg(scan.badLine)
            .arg(raw.length)
            .arg(file.size());
    }
    // Wipes what the dump attempt may have stored; in EEPROM mode the copy below would not cover
    // the code area.
    ClearImage(*m_image);
    std::copy(bytes.begin(), bytes.end(), m_image->begin() + raw.start);
    // The end address is inclusive, hence the minus one.
    m_endAddress = raw.start + raw.length - 1;
    return {};
}

QString CImageBuffer::CheckTextDumpRange(const CTextDumpScan& scan,
                                         const CIspDeviceProfile& profile, bool eepromMode)
{
    // EEPROM mode checks both ends, because a dump that starts in the code area must be refused.
    // Code mode needs only the upper check, as its range begins at 0.
    if (eepromMode) {
        if ((scan.lowest < profile.codeSize ||
                               scan.highest > profile.codeSize + profile.eepromSize - 1)) {
            return EepromRangeMessage(profile);
        }
    } else if (scan.highest >= profile.codeSize) {
        return CodeRangeMessage(profile.codeSize - 1);
    }
    m_endAddress = scan.highest;
    return {};
}
