/*
 * Holds the image that the flash writer works from and fills it from program files. Open picks the
 * loader by extension, and each loader returns an empty string or the message to show. The loaders
 * may leave a partly changed image when they fail; Open then resets everything, so they must be
 * reached through it.
 */
#include "writer/CImageBuffer.h"

#include "isp/IspDeviceProfile.h"
#include "writer/TextDump.h"

namespace {

const QString kFileOpenError = QStringLiteral("File Open Error");

// With codeSize 0xF000 and eepromSize 0x1000 the message names 0xF000~0xFFFF; both ends are
// inclusive.
QString EepromRangeMessage(const CIspDeviceProfile& p)
{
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

// The image sits behind a unique_ptr, so the copy needs an allocation of its own; later changes to
// either buffer do not reach the other.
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

// The start is both an index into the image and a target address. In EEPROM mode it is codeSize,
// as the EEPROM follows the code in the image.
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
    // Without a dot, lastIndexOf gives -1 and the "extension" is the whole path, so a file named
    // just "bin" would pass for a dump but for the contains test.
    const bool dump = path.contains(u'.') && (extension == u"bin" || extension == u"rom");
    const QString message =
        dump ? OpenTextDump(path, profile, eepromMode) : OpenHex(path, profile, eepromMode);
    if (!message.isEmpty()) {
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

QString CImageBuffer::OpenTextDump(const QString& path, const CIspDeviceProfile& profile,
                                   bool eepromMode)
{
    m_endAddress = 0;
    m_path = path;
    // The bytes go into the image before their range is known; a refusal below relies on Open to
    // clear them again.
    const CTextDumpScan scan = LoadTextDump(path, *m_image);
    if (!scan.opened) {
        return kFileOpenError;
    }
    if (eepromMode) {
        // The range is tested only if the dump stored something, so an empty dump is accepted in
        // EEPROM mode.
        if (scan.anyStored && (scan.lowest < profile.codeSize ||
                               scan.highest > profile.codeSize + profile.eepromSize - 1)) {
            return EepromRangeMessage(profile);
        }
    } else if (scan.highest >= profile.codeSize) {
        return CodeRangeMessage(profile.codeSize - 1);
    }
    m_endAddress = scan.highest;
    return {};
}
