#include "link/MonitorImages.h"

#include "host/Paths.h"

#include <QFile>

namespace MonitorImages {

namespace {

// The emulator's own monitor firmware is not part of this suite. These small images stand in
// for it where the device table gives one (same load areas: from 0x0000, and from 0x007B): they
// set the stack pointer, keep interrupts off and idle. Lines end in CR LF as the firmware's do.
constexpr char kDo80z520[] = ":03000000020030CB\r\n"
                             ":0700300075815FC2AF80FE85\r\n"
                             ":00000001FF\r\n";

constexpr char kVo80z510[] = ":07007B0075815FC2AF80FE3A\r\n"
                             ":00000001FF\r\n";

}  // namespace

QString PalomixFilePath()
{
    return Host::InstallRoot() + QStringLiteral("bin/mds_code_palomix.ihex");
}

std::optional<QByteArray> ForDevice(const QString& deviceOption)
{
    const QString option = deviceOption.trimmed();
    if (option == u"-G DO80Z520") {
        return QByteArray(kDo80z520);
    }
    if (option == u"-G VO80Z510") {
        return QByteArray(kVo80z510);
    }
    if (option == u"-G PALOMIX10") {
        QFile file(PalomixFilePath());
        if (file.open(QIODevice::ReadOnly)) {
            return file.readAll();
        }
    }
    return std::nullopt;
}

}  // namespace MonitorImages
