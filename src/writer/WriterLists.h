#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class CPortTarget;
class IUserInterface;
struct CIspDeviceProfile;
struct PortOpenResult;

// The fixed lists of the flash writer's dialog and setting pages.
namespace WriterLists {

// "COM1" to "COM5".
QStringList PortNames();
// "9600" to "115200".
QStringList BaudRates();
// "ZENVA1.1" to "ORDA1.0", in wire-index order.
QStringList DeviceNames();
// The user-define page's predefined commands; the first is selected when the page opens.
QStringList UserDefineCommands();
// The text that starts Mask read instead of being sent.
inline const QString kReadMask = QStringLiteral("+$read_mask");
// "level 0" to "level 6" and the lock bit page's static texts.
QStringList LockLevelNames();
QStringList LockLevelTexts();
// The information-block rows the setting dialog opens with.
QString InfoRow0000Default(const CIspDeviceProfile& profile);
QString InfoRow0008Default(const CIspDeviceProfile& profile);

// The device a port name stands for: "COMn" through the `Ports` section of option.ini in the
// system directory, else /dev/ttyS<n-1>; "Simulator" the link of the target's own simulator,
// started for the device (a writer name); any other text is a device path already. Nothing,
// with the reason in *error, when the simulator did not start.
std::optional<QString> DevicePathForPort(CPortTarget& target, const QString& port,
                                         const QString& device, QString* error);
// A port that did not open: "The initialization of COM port was failed!!!", then the line naming
// the port, its device and the cause.
void ReportOpenFailure(IUserInterface& ui, const QString& port, const QString& device,
                       const PortOpenResult& result);
// The n of "COMn", 0 for a device path.
int PortNumberOf(const QString& port);

}  // namespace WriterLists
