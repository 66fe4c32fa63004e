#include "link/DownloadImages.h"

#include "devices/DeviceTable.h"
#include "host/Paths.h"

#include <QFile>

namespace DownloadImages {

namespace {

// The emulator's own monitor firmware is not part of this suite. These small images stand in
// for it where the device table gives one (same load areas: from 0x0000, and from 0x007B): they
// set the stack pointer, keep interrupts off and idle. Lines end in CR LF as the firmware's do.
constexpr char kDo80z520[] = ":03000000020030CB\r\n"
                             ":0700300075815FC2AF80FE85\r\n"
                             ":00000001FF\r\n";

constexpr char kVo80z510[] = ":07007B0075815FC2AF80FE3A\r\n"
                             ":00000001FF\r\n";

std::optional<QByteArray> ReadFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

}  // namespace

std::optional<QByteArray> TargetImage(const QString& path)
{
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return ReadFile(Host::ResolveCaseInsensitive(Host::ToHostPath(path)));
}

QString PalomixFilePath()
{
    return Host::InstallRoot() + QStringLiteral("bin/mds_code_palomix.ihex");
}

std::optional<QByteArray> MonitorImage(const QString& deviceOption)
{
    const QString option = deviceOption.trimmed();
    if (option == kDo80z520DeviceOption) {
        return QByteArray(kDo80z520);
    }
    if (option == kVo80z510DeviceOption) {
        return QByteArray(kVo80z510);
    }
    if (option == kPalomixDeviceOption) {
        return ReadFile(PalomixFilePath());
    }
    return std::nullopt;
}

}  // namespace DownloadImages
