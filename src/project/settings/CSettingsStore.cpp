#include "settings/CSettingsStore.h"

#include "devices/DeviceTable.h"
#include "host/Paths.h"
#include "host/ProfileFile.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>

int CSettingsStore::StyleInRange(int style)
{
    // The range test relies on Classic being the lowest style number and KEIL the highest;
    // anything outside becomes New.
    return style >= kStyleClassic && style <= kStyleKeil ? style : kStyleNew;
}

int CSettingsStore::BackupTypeInRange(int type)
{
    return type >= kBackupNothing && type <= kBackupAll ? type : kBackupNothing;
}

QString CSettingsStore::DefaultDirInit()
{
    return Host::WithTrailingSeparator(QDir::homePath());
}

int CSettingsStore::ReadStyleFromOptionIni() const
{
    return ReadNumberFromOptionIni(&CSettingsStore::m_CompilerStyle);
}

int CSettingsStore::ReadBackupTypeFromOptionIni() const
{
    return ReadNumberFromOptionIni(&CSettingsStore::m_BackupType);
}

int CSettingsStore::ReadNumberFromOptionIni(int CSettingsStore::*field) const
{
    // The member pointer only selects the table entry; the field's current value is neither used
    // nor changed.
    const SettingKey& k = SettingKeyOf(field);
    return SettingNumberFromText(k, CProfileFile::ReadString(OptionIniPath(), kSection, k.key));
}

void CSettingsStore::LoadAtStartup(const QString& systemDirectory)
{
    m_SystemPath = Host::WithTrailingSeparator(systemDirectory.isEmpty() ? Host::SystemDirectory()
                                                                         : systemDirectory);
    const SettingKey& systemPath = SettingKeyOf(&CSettingsStore::m_SystemPath);
    CProfileFile::WriteString(OptionIniPath(), kSection, systemPath.key, m_SystemPath);

    CProfileFile ini(OptionIniPath());
    ini.Load();
    for (const SettingKey& k : SettingKeys()) {
        const QString value = ini.Read(kSection, k.key);
        switch (k.kind) {
        case SettingKind::Number:
            this->*k.number = SettingNumberFromText(k, value);
            break;
        case SettingKind::Text:
            this->*k.text = value;
            break;
        case SettingKind::SoundDefault:
            this->*k.text = ini.Contains(kSection, k.key) ? value : QString::fromLatin1(k.absentDefault);
            break;
        case SettingKind::ZeroWhenEmpty:
            this->*k.text = value.isEmpty() ? QStringLiteral("0") : value;
            break;
        case SettingKind::HomeWhenEmpty:
            this->*k.text = value.isEmpty() ? DefaultDirInit() : value;
            break;
        case SettingKind::StartUp:
            break;
        }
    }
    m_LibraryProject = false;
}

bool CSettingsStore::SaveToOptionIni() const
{
    CProfileFile ini(OptionIniPath());
    // A failed load is accepted only when the file does not exist yet, as on a first save.
    if (!ini.Load() && QFileInfo::exists(OptionIniPath())) {
        return false;  // never replace a settings file we could not read
    }
    for (const SettingKey& k : SettingKeys()) {
        if (k.kind != SettingKind::StartUp) {
            ini.Write(kSection, k.key, SettingTextOf(*this, k));
        }
    }
    return ini.Save();
}

void CSettingsStore::ApplyProfile(int style, const QString& keilDirectory)
{
    // All six paths and options are replaced, so earlier changes to them are lost. The style is
    // stored as given, without a range check.
    const ToolchainProfile p = ProfileForStyle(style, keilDirectory);
    m_CompilerPath = p.compilerPath;
    m_CompilerOption = p.compilerOption;
    m_AsmPath = p.asmPath;
    m_AsmOption = p.asmOption;
    m_LinkerPath = p.linkerPath;
    m_LinkerOption = p.linkerOption;
    m_CompilerStyle = style;
}

void CSettingsStore::SetDeviceByName(const QString& name)
{
    const QString option = DeviceOptionOfName(name);
    // An unknown name selects the default device instead of keeping the current one.
    m_Device = option.isEmpty() ? kDefaultDeviceOption : option;
}

void CSettingsStore::SetCompilerByName(const QString& name)
{
    if (name == u"Classic") {
        ApplyProfile(kStyleClassic, QString());
    } else if (name == u"New") {
        ApplyProfile(kStyleNew, QString());
    } else {
        // Any other name ends up here, including an empty one or "new", since the comparison is
        // case-sensitive.
        ApplyProfile(kStyleKeil, Host::DefaultKeilDirectory());
    }
}

QString* CSettingsStore::Field(const QString& key)
{
    const SettingKey* k = FindSettingKey(key);
    // Number settings have no text member and give null like unknown keys, so Value returns an
    // empty string for them and SetValue returns false.
    return k != nullptr && k->text != nullptr ? &(this->*k->text) : nullptr;
}

const QString* CSettingsStore::Field(const QString& key) const
{
    // The cast only shares the lookup, which changes nothing in the object.
    return const_cast<CSettingsStore*>(this)->Field(key);
}

QString CSettingsStore::Value(const QString& key) const
{
    const QString* field = Field(key);
    return field != nullptr ? *field : QString();
}

bool CSettingsStore::SetValue(const QString& key, const QString& value)
{
    QString* field = Field(key);
    if (field == nullptr) {
        return false;
    }
    *field = value;
    return true;
}

int CSettingsStore::PortNumberOf(const QString& com)
{
    // Accepts exactly one digit: "com3" gives 3, while "COM10" fails the length test and gives 0.
    if (com.size() == 4 && com.startsWith(u"COM", Qt::CaseInsensitive) && com[3].isDigit()) {
        return com[3].digitValue();
    }
    return 0;
}

QString CSettingsStore::DevicePathForPort(const QString& com) const
{
    const int n = PortNumberOf(com);
    // 0 stands for anything but COM1 to COM9; such text is returned unchanged, so a device path
    // can be given directly.
    if (n == 0) {
        return com;
    }
    const QString mapped = CProfileFile::ReadString(OptionIniPath(), "Ports", com);
    // An entry in the ini file wins. Otherwise the number drops by one because ttyS devices count
    // from 0: COM1 becomes /dev/ttyS0.
    return mapped.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(n - 1) : mapped;
}
