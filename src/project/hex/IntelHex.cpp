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

int ClampToImage(std::int64_t highest)
{
    return static_cast<int>(std::min<std::int64_t>(highest, kLastAddress));
}

int ClampToInt(std::int64_t value)
{
    return static_cast<int>(std::min<std::int64_t>(value, INT_MAX));
}

bool ReplaceFile(const QString& from, const QString& to)
{
    // rename() replaces the target in one step: there is never a moment without either file.
    std::error_code error;
    // With the error code argument a failed rename is reported through the result instead of an
    // exception.
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), error);
    return !error;
}

// The scan of a whole file; a refused one loads nothing and says why.
CHexScan ScanWhole(const QString& path, ProgramImage* image, QString* error,
                   CHexBlocks* blocks = nullptr)
{
    CHexScan scan = ScanHexFile(path, image, blocks);
    if (error != nullptr) {
        *error = scan.Whole() ? QString() : HexFileError(path, scan);
    }
    if (!scan.Whole() && image != nullptr) {
        ClearImage(*image);
    }
    return scan;
}

}  // namespace

void ClearImage(ProgramImage& image)
{
    image.fill(0xFF);
}

QString HexFileError(const QString& path, const CHexScan& scan)
{
    if (!scan.opened) {
        return QStringLiteral("File Open Error");
    }
    return scan.error.isEmpty() ? QString() : path + QStringLiteral(": ") + scan.error;
}

int ReadImage(const QString& path, ProgramImage& image, QString* error)
{
    ClearImage(image);
    const CHexScan scan = ScanWhole(path, &image, error);
    return scan.Whole() ? ClampToImage(scan.highest) : 0;
}

int CountDataBytes(const QString& path, QString* error)
{
    const CHexScan scan = ScanWhole(path, nullptr, error);
    return scan.Whole() ? ClampToInt(scan.dataBytes) : -1;
}

int LoadForFlash(const QString& path, ProgramImage& image, QString* error)
{
    ClearImage(image);
    const CHexScan scan = ScanWhole(path, &image, error);
    if (!scan.Whole()) {
        return -1;
    }
    if (scan.highest > kLastAddress) {
        ClearImage(image);
        if (error != nullptr) {
            *error = path + QString::asprintf(": data up to 0x%llX, past the 64 KiB code space",
                                              static_cast<unsigned long long>(scan.highest));
        }
        return -1;
    }
    return ClampToImage(scan.highest);
}

uint32_t ScanDataSum(const QString& path)
{
    const CHexScan scan = ScanHexFile(path, nullptr);
    return scan.Whole() ? scan.sum : 0;
}

int ScanProgramSize(const QString& path)
{
    const CHexScan scan = ScanHexFile(path, nullptr);
    return scan.Whole() ? ClampToInt(scan.highest) : 0;
}

bool NormaliseHexFile(const QString& path, QString* error)
{
    CHexBlocks blocks;
    QString reason;
    const CHexScan scan = ScanWhole(path, nullptr, &reason, &blocks);
    if (!scan.Whole()) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;  // never replace a file we could not read whole
    }
    const QString temp = QFileInfo(path).absoluteDir().filePath(QStringLiteral("temp.hex"));
    const QByteArray text = FormatNormalisedHex(blocks);
    if (!Host::WriteFileAtomically(temp, text, error)) {
        return false;
    }
    if (!ReplaceFile(temp, path)) {
        QFile::remove(temp);
        if (error != nullptr) {
            *error = path + QStringLiteral(": cannot be replaced by ") + temp;
        }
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
    const CHexScan scan = ScanHexRecords(file, &image);
    if (!scan.Whole()) {
        result.message = HexFileError(path, scan);
        ClearImage(image);
        return result;
    }
    result.lowest = ClampToInt(scan.lowest);
    result.highest = ClampToInt(scan.highest);
    result.dataBytes = ClampToInt(scan.storedBytes);

    const std::int64_t eepromEnd = codeSize + eepromSize - 1;
    // A record running past 0xFFFF is refused even where the device's areas would reach further.
    const std::int64_t limit = std::min<std::int64_t>(eepromEnd, kLastAddress);
    if (eepromMode) {
        if ((scan.anyRecord && scan.lowest < codeSize) || scan.highest > limit) {
            result.message = QString::asprintf("Adderss Range must fit to 0x%4.4X~0x%4.4X.",
                                               codeSize, static_cast<int>(eepromEnd));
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
