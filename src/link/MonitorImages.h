#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The emulator's debug monitor sent by TD, chosen by the device option:
//   "-G DO80Z520", "-G VO80Z510"  images built into the program
//   "-G PALOMIX10"                <installation root>/bin/mds_code_palomix.ihex
//   any other                     none (TD then sends nothing)
namespace MonitorImages {

std::optional<QByteArray> ForDevice(const QString& deviceOption);
QString PalomixFilePath();

}  // namespace MonitorImages
