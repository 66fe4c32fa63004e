#include "writer/WriterLists.h"

#include "host/Paths.h"
#include "isp/IspDeviceProfile.h"
#include "link/CPortTarget.h"
#include "link/PortOpenResult.h"
#include "seam/IUserInterface.h"
#include "writer/CKelvasparApp.h"
#include "settings/CSettingsStore.h"

namespace WriterLists {

QStringList PortNames()
{
    return {"COM1", "COM2", "COM3", "COM4", "COM5"};
}

QStringList BaudRates()
{
    return {"9600", "19200", "38400", "57600", "115200"};
}

QStringList DeviceNames()
{
    QStringList names;
    for (int i = 0; i < kIspDeviceCount; ++i) {
        names.append(QLatin1String(IspDeviceProfile(i).name));
    }
    return names;
}

QStringList UserDefineCommands()
{
    return {"$isp_reset#OK",
            "$isp_erase_chip#OK",
            "$pf,f000,0001:55#OK",
            "$isp_read_flash,8000,0001#OK",
            "$GV#O^",
            "$isp_read_eeprom,0000,0001#OK",
            "$isp_program_eeprom,f800,0001:00#OK",
            "$isp_program_flash,0000,0001:00#OK",
            "$isp_read_mask,0000#OK",
            "$isp_read_if,0001#OK",
            "$isp_write_if,00c7,0008,00c7#OK",
            "+$Hc-1#09",
            "+$qC#B4",
            "+$qOffsets#4B",
            "+$TC000000#4B",
            "+$TD000000#4B",
            "+$~#7E",
            "+$Hg-1#0D",
            "+$qp#E1",
            "+$qg#D8",
            "+$I#49",
            "+$Z0,0101#78",
            "+$P80=FE#78",
            "+$get_status#OK",
            "+$set_status,0000#OK",
            kReadMask};
}

QStringList LockLevelNames()
{
    QStringList names;
    // The bound is inclusive, so seven entries result and an entry's position equals its level:
    // position 3 holds "level 3".
    for (int level = 0; level <= 6; ++level) {
        names.append(QStringLiteral("level %1").arg(level));
    }
    return names;
}

QStringList LockLevelTexts()
{
    // Four strings cover the seven levels, two to a string except the last, so a position here is
    // not a level.
    return {"level 0: all fuction enable       level 1:flash write disable",
            "level 2: flash read disable      level 3:eeprom write disable",
            "level 4: eeprom read disable  level 5:mds disable", "level 6: iap disable"};
}

// The rows a chip holds after its timing block was written: 0xFF with the timing bytes in place.
QString InfoRowDefault(const CIspDeviceProfile& profile, int first)
{
    QString row;
    // A row is eight consecutive addresses: first = 8 runs from infoBase + 8 to infoBase + 15.
    for (int address = profile.infoBase + first; address < profile.infoBase + first + 8;
         ++address) {
        int value = 0xFF;
        // The loop has no early exit, so if two timing bytes name one address, the later one wins.
        for (const CIspTimingByte& t : profile.timingBlock) {
            if (t.address == address) {
                value = t.value;
            }
        }
        // Two upper-case digits and a space per byte: 10 becomes "0A ", and a row is 24 characters
        // with its trailing space.
        row += QString::asprintf("%2.2X ", value);
    }
    return row;
}

QString InfoRow0000Default(const CIspDeviceProfile& profile)
{
    return InfoRowDefault(profile, 0);
}

QString InfoRow0008Default(const CIspDeviceProfile& profile)
{
    return InfoRowDefault(profile, 8);
}

std::optional<QString> DevicePathForPort(CPortTarget& target, const QString& port,
                                         const QString& device, QString* error)
{
    CSettingsStore settings;
    settings.m_SystemPath = Host::SystemDirectory();
    return target.DevicePath(settings, port, device, error);
}

void ReportOpenFailure(IUserInterface& ui, const QString& port, const QString& device,
                       const PortOpenResult& result)
{
    ui.MessageBox(CKelvasparApp::kPortInitFailed);
    ui.MessageBox(result.PortLine(port, device));
}

int PortNumberOf(const QString& port)
{
    return CSettingsStore::PortNumberOf(port);
}

}  // namespace WriterLists
