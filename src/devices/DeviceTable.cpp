/*
 * Keeps the table of chip families and answers questions about a device option by looking it up
 * there. The option text is the key: the kind predicates go through the index lookup, and an
 * option outside the table has no kind, so they return false for it.
 */
#include "devices/DeviceTable.h"

#include <array>

const QString kDo80z520DeviceOption = QStringLiteral("-G DO80Z520");
const QString kVo80z510DeviceOption = QStringLiteral("-G VO80Z510");
// Copies the constant above, so it must stay below it: objects in one source file are initialised
// in order of definition.
const QString kDefaultDeviceOption = kDo80z520DeviceOption;
const QString kPalomixDeviceOption = QStringLiteral("-G PALOMIX10");

std::span<const DeviceFamily> DeviceFamilies()
{
    using enum DeviceKind;
    // Built on the first call and kept until the program ends, so the returned span stays valid.
    // Product names repeat between families and cannot serve as a key.
    static const std::array<DeviceFamily, 9> kFamilies{{
        {"ZenVA1.0 Family",
         kDo80z520DeviceOption,
         {"HV87C520G0", "HV81C520G0", "DO80Z520G0", "HV87C520A0", "HV81C520A0", "DO80Z520A0"},
         Emulated},
        {"ZenVA1.1 Family", kVo80z510DeviceOption, {"HV87C510A0", "HV81C510A0"}, Emulated},
        {"ZenVA1.1 Family with Rariro52", "-G ZENVA11EVA", {"HV87C510A0", "HV81C510A0"}, SmallPage},
        {"ZenVA2.0 Family - G type",
         "-G VA80D590O",
         {"HV89C591G0-PL44/TQ44", "HV81C591G0-PL44/TQ44", "HV89C591A0-TQ64/80/100",
          "HV81C591A0-TQ64/80/100"},
         FlashOnly},
        {"ZenVA2.0 Family - A type",
         "-G DI80V590I",
         {"HV89C591A0-PL44/TQ44", "HV81C591A0-PL44/TQ44"},
         FlashOnly},
        {"ZenVA2.1 Family", "-G ZENVA21", {"HV89C520A0"}, SmallPage},
        {"ORDA Family", "-G ORDA", {"ORDA1.0"}, SmallPage},
        {"FELDAR1.0 Family", "-G FELDAR10", {"FELDAR1.0"}, SmallPage},
        {"MANTIVEX1.0 Family", "-G MANTIVEX10", {"MANTIVEX1.0"}, SmallPage},
    }};
    return kFamilies;
}

int FamilyIndexOfOption(const QString& option)
{
    const auto families = DeviceFamilies();
    for (std::size_t i = 0; i < families.size(); ++i) {
        if (families[i].option == option) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString DeviceOptionOfName(const QString& name)
{
    // "ORDA" becomes "-G ORDA", which is entry 6. The PALOMIX10 option has no entry and needs its
    // own test.
    const QString option = QStringLiteral("-G ") + name;
    return FamilyIndexOfOption(option) >= 0 || option == kPalomixDeviceOption ? option : QString();
}

namespace {

bool IsKind(const QString& option, DeviceKind kind)
{
    const int index = FamilyIndexOfOption(option);
    return index >= 0 && DeviceFamilies()[static_cast<std::size_t>(index)].kind == kind;
}

}  // namespace

bool IsFlashOnly(const QString& option)
{
    return IsKind(option, DeviceKind::FlashOnly);
}

bool RunsFromEmulatorMemory(const QString& option)
{
    // Compares the option, not the kind: the ZenVA1.0 family is Emulated too but gives false here.
    return option == kVo80z510DeviceOption;
}

bool IsSmallPage(const QString& option)
{
    return IsKind(option, DeviceKind::SmallPage);
}
