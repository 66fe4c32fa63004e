/*
 * Copies settings between the store and a workspace file's option section, driven by the table
 * from WorkspaceSettingKeys, so a setting added there is written and applied without a change
 * here. The functions work on a profile in memory; saving it is the caller's task.
 */
#include "workspace/WorkspaceOption.h"

#include "devices/DeviceTable.h"
#include "host/ProfileFile.h"
#include "settings/CSettingsStore.h"
#include "settings/SettingsKeys.h"
#include "workspace/CProjectFile.h"

namespace WorkspaceOption {

namespace {

const QString& kSection = CProjectFile::kOptionSection;

// The member pointer picks the table entry, which supplies both the key and the rules for turning
// its text into a number.
int ReadNumber(const CProfileFile& file, int CSettingsStore::*field)
{
    const SettingKey& k = SettingKeyOf(field);
    return SettingNumberFromText(k, file.Read(kSection, k.key));
}

}  // namespace

void WriteToolKeys(CProfileFile& file, const CSettingsStore& settings)
{
    for (const SettingKey* k : WorkspaceSettingKeys()) {
        if (k->startsNewWorkspace) {
            file.Write(kSection, k->key, SettingTextOf(settings, *k));
        }
    }
}

void WriteSettings(CProfileFile& file, const CSettingsStore& settings)
{
    for (const SettingKey* k : WorkspaceSettingKeys()) {
        file.Write(kSection, k->key, SettingTextOf(settings, *k));
    }
}

int ReadStyle(const CProfileFile& file)
{
    return ReadNumber(file, &CSettingsStore::m_CompilerStyle);
}

int ReadBackupType(const CProfileFile& file)
{
    return ReadNumber(file, &CSettingsStore::m_BackupType);
}

void ApplySettings(CProfileFile& file, CSettingsStore& settings)
{
    for (const SettingKey* k : WorkspaceSettingKeys()) {
        const QString value = file.Read(kSection, k->key);
        // A number is assigned even when its key is missing, so the store's earlier value does not
        // survive; an empty text leaves the store as it was.
        if (k->kind == SettingKind::Number) {
            settings.*k->number = SettingNumberFromText(*k, value);
        } else if (!value.isEmpty()) {
            settings.*k->text = value;
        }
    }
    // Without this, a device left in the store by an earlier project would carry over.
    if (file.Read(kSection, SettingKeyOf(&CSettingsStore::m_Device).key).isEmpty()) {
        settings.m_Device = kDefaultDeviceOption;
        file.Write(kSection, SettingKeyOf(&CSettingsStore::m_Device).key, settings.m_Device);
    }
}

}  // namespace WorkspaceOption
