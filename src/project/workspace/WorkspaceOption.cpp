#include "workspace/WorkspaceOption.h"

#include "devices/DeviceTable.h"
#include "host/ProfileFile.h"
#include "settings/CSettingsStore.h"
#include "workspace/CProjectFile.h"

#include <array>

namespace WorkspaceOption {

namespace {

const QString& kSection = CProjectFile::kOptionSection;

constexpr std::array<const char*, 7> kToolKeys{"CompilerPath", "Device",       "CompilerOption",
                                               "LinkerPath",   "LinkerOption", "AsmPath",
                                               "AsmOption"};
constexpr std::array<const char*, 5> kEmulatorKeys{"EMULROM", "EMULRAM", "EMULRESET", "EMULCLOCK",
                                                   "SERIALRADIO"};
// The order a load reads them in.
constexpr std::array<const char*, 12> kReadOrder{
    "CompilerPath",   "Device",  "AsmPath", "LinkerPath", "LinkerOption", "AsmOption",
    "CompilerOption", "EMULROM", "EMULRAM", "EMULRESET",  "EMULCLOCK",    "SERIALRADIO"};

}  // namespace

void WriteToolKeys(CProfileFile& file, const CSettingsStore& settings)
{
    for (const char* key : kToolKeys) {
        file.Write(kSection, key, settings.Value(key));
    }
}

void WriteSettings(CProfileFile& file, const CSettingsStore& settings)
{
    file.Write(kSection, "CompilerStyle", QString::number(settings.m_CompilerStyle));
    file.Write(kSection, "BackupType", QString::number(settings.m_BackupType));
    WriteToolKeys(file, settings);
    for (const char* key : kEmulatorKeys) {
        file.Write(kSection, key, settings.Value(key));
    }
}

int ReadStyle(const CProfileFile& file)
{
    return CSettingsStore::StyleInRange(
        CSettingsStore::ParseHex(file.Read(kSection, "CompilerStyle")));
}

int ReadBackupType(const CProfileFile& file)
{
    return CSettingsStore::BackupTypeInRange(
        CSettingsStore::ParseHex(file.Read(kSection, "BackupType")));
}

void ApplySettings(CProfileFile& file, CSettingsStore& settings)
{
    settings.m_CompilerStyle = ReadStyle(file);
    settings.m_BackupType = ReadBackupType(file);
    for (const char* key : kReadOrder) {
        const QString value = file.Read(kSection, key);
        if (!value.isEmpty()) {
            settings.SetValue(key, value);
        }
    }
    if (file.Read(kSection, "Device").isEmpty()) {
        settings.m_Device = kDefaultDeviceOption;
        file.Write(kSection, "Device", settings.m_Device);
    }
}

}  // namespace WorkspaceOption
