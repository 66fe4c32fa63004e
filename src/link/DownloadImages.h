#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The Intel HEX texts the session downloads (the download step of TC and TD); the encoder turns
// them into download streams.
//
// TD, the emulator's debug monitor, chosen by the device option:
//   ZenVA1.0, ZenVA1.1     images built into the program
//   PALOMIX10              <installation root>/bin/mds_code_palomix.ihex
//   any other              none (TD then sends nothing)
namespace DownloadImages {

// TC: the session's HEX file; none when it cannot be read.
std::optional<QByteArray> TargetImage(const QString& path);
std::optional<QByteArray> MonitorImage(const QString& deviceOption);
QString PalomixFilePath();

}  // namespace DownloadImages
