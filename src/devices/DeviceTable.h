#pragma once

#include <QString>
#include <QStringList>

#include <span>

// How a family's chips are programmed and debugged; the two predicates below read it.
enum class DeviceKind {
    Emulated,   // runs under the emulator
    FlashOnly,  // programs its flash instead of running under the emulator
    SmallPage,  // 32-byte flash frames, at most 8 breakpoints, step over by single steps
};

// The target chips the IDE knows: the families of the Device dialog with the device option
// ("-G " + name) each stores and the products listed for it. The build, the debugger and the
// flash update all branch on the option through the two predicates below.
struct DeviceFamily {
    QString family;        // as shown in the Device dialog
    QString option;        // the device option stored in the `Device` setting
    QStringList products;  // for information only
    DeviceKind kind;
};

// The nine families, in dialog order.
std::span<const DeviceFamily> DeviceFamilies();

// The ZenVA1.0 ("-G DO80Z520") and ZenVA1.1 ("-G VO80Z510") options, which the debugger's
// monitor images and emulator set-up are chosen by.
extern const QString kDo80z520DeviceOption;
extern const QString kVo80z510DeviceOption;
// "-G DO80Z520": the option when neither workspace nor settings name a device.
extern const QString kDefaultDeviceOption;
// "-G PALOMIX10": known to the system but set only by the macro command SetDevice.
extern const QString kPalomixDeviceOption;

// Index of the family whose option is exactly `option`, or -1 (PALOMIX10 or an unknown text).
int FamilyIndexOfOption(const QString& option);

// The option "-G " + name when it is a family's or PALOMIX10's (the name compared exactly), else
// the empty text.
QString DeviceOptionOfName(const QString& name);

// Flash-only devices program their flash instead of running under the emulator.
bool IsFlashOnly(const QString& option);
// Devices that always run from the emulator's ROM and RAM, whatever the settings say.
bool RunsFromEmulatorMemory(const QString& option);
// Small-page devices: 32-byte flash frames, at most 8 breakpoints, step over by single steps.
bool IsSmallPage(const QString& option);
