#include "hex/IntelHex.h"

#include "hex/HexReader.h"
#include "hex/HexWriter.h"
#include "host/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

constexpr int kLastAddress = 0xFFFF;

// Which readers read the checksum field and which resynchronise on ':' instead.
constexpr CHexReadOptions kBuildReader{/*allRecordsHighest=*/false, /*readChecksum=*/false};
constexpr CHexReadOptions kFlashReader{/*allRecordsHighest=*/true, /*readChecksum=*/true};

int ClampToImage(int highest)
{
    return std::min(highest, kLastAddress);
}

bool ReplaceFile(const QString& from, const QString& to)
{
    // rename() replaces the target in one step: there is never a moment without either file.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), error);
    return !error;
}

}  // namespace

void ClearImage(ProgramImage& image)
{
    image.fill(0xFF);
}

int ReadImage(const QString& path, ProgramImage& image)
{
    ClearImage(image);
    const CHexScan scan = ScanHexFile(path, kBuildReader, &image);
    return ClampToImage(scan.highest);
}

int CountDataBytes(const QString& path)
{
    const CHexScan scan = ScanHexFile(path, kFlashReader, nullptr);
    if (!scan.opened) {
        return -1;
    }
    return static_cast<int>(std::min<qint64>(scan.dataBytes, INT_MAX));
}

int LoadForFlash(const QString& path, ProgramImage& image)
{
    ClearImage(image);
    const CHexScan scan = ScanHexFile(path, kFlashReader, &image);
    return scan.opened ? ClampToImage(scan.highest) : -1;
}

uint32_t ScanDataSum(const QString& path)
{
    return ScanHexFile(path, kBuildReader, nullptr).sum;
}

int ScanProgramSize(const QString& path)
{
    return ScanHexFile(path, kBuildReader, nullptr).highest;
}

bool NormaliseHexFile(const QString& path)
{
    auto image = std::make_unique<ProgramImage>();
    ClearImage(*image);
    const CHexScan scan = ScanHexFile(path, kBuildReader, image.get());
    if (!scan.opened) {
        return false;  // never replace a file we could not read with an empty one
    }
    const QString temp = QFileInfo(path).absoluteDir().filePath(QStringLiteral("temp.hex"));
    const QByteArray text = FormatNormalisedHex(*image, scan.highest);
    if (!Host::WriteFileAtomically(temp, text)) {
        return false;
    }
    if (!ReplaceFile(temp, path)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

CHexLoadResult LoadHexFile(const QString& path, ProgramImage& image, int codeSize, int eepromSize,
                           bool eepromMode)
{
    CHexLoadResult result;
    ClearImage(image);
    QFile file(path);
    if (!OpenHexFile(file)) {
        result.message = QStringLiteral("File Open Error");
        return result;
    }
    result.fileLength = file.size();
    const CHexScan scan = ScanHexRecords(file, kFlashReader, &image);
    result.lowest = scan.lowest;
    result.highest = scan.highest;
    result.dataBytes = static_cast<int>(std::min<qint64>(scan.storedBytes, INT_MAX));

    const int eepromEnd = codeSize + eepromSize - 1;
    // A record running past 0xFFFF is refused even where the device's areas would reach further.
    const int limit = std::min(eepromEnd, kLastAddress);
    if (eepromMode) {
        if ((scan.anyRecord && scan.lowest < codeSize) || scan.highest > limit) {
            result.message = QString::asprintf("Adderss Range must fit to 0x%4.4X~0x%4.4X.",
                                               codeSize, eepromEnd);
        }
    } else if (scan.highest > limit) {
        result.message =
            QString::asprintf("Adderss Range must fit to 0x0000~0x%4.4X.", codeSize - 1);
    }
    result.ok = result.message.isEmpty();
    if (!result.ok) {
        ClearImage(image);
    }
    return result;
}
