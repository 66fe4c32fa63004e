#include "settings/CSettingsStore.h"

#include "host/Paths.h"
#include "host/ProfileFile.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <utility>

namespace {

using Member = QString CSettingsStore::*;

struct KeyField {
    const char* key;
    Member member;
};

// The text keys in the order start-up reads them.
constexpr std::array<KeyField, 26> kReadOrder{{
    {"CompilerPath", &CSettingsStore::m_CompilerPath},
    {"Device", &CSettingsStore::m_Device},
    {"AsmOption", &CSettingsStore::m_AsmOption},
    {"AsmPath", &CSettingsStore::m_AsmPath},
    {"LinkerPath", &CSettingsStore::m_LinkerPath},
    {"LinkerOption", &CSettingsStore::m_LinkerOption},
    {"CompilerOption", &CSettingsStore::m_CompilerOption},
    {"COM", &CSettingsStore::m_COM},
    {"BAUDRATE", &CSettingsStore::m_BAUDRATE},
    {"CLOCK", &CSettingsStore::m_CLOCK},
    {"CLOCKFINAL", &CSettingsStore::m_CLOCKFINAL},
    {"FONTFACENAME", &CSettingsStore::m_FONTFACENAME},
    {"FONTSIZE", &CSettingsStore::m_FONTSIZE},
    {"FONTCOLORFOR", &CSettingsStore::m_FONTCOLORFOR},
    {"FONTCOLORBACK", &CSettingsStore::m_FONTCOLORBACK},
    {"EMULROM", &CSettingsStore::m_EMULROM},
    {"EMULRAM", &CSettingsStore::m_EMULRAM},
    {"EMULRESET", &CSettingsStore::m_EMULRESET},
    {"EMULCLOCK", &CSettingsStore::m_EMULCLOCK},
    {"SERIALRADIO", &CSettingsStore::m_SERIALRADIO},
    {"bSubfolder", &CSettingsStore::m_bSubfolder},
    {"bNextpane", &CSettingsStore::m_bNextpane},
    {"bMatchcase", &CSettingsStore::m_bMatchcase},
    {"bWholeword", &CSettingsStore::m_bWholeword},
    {"TypeNum", &CSettingsStore::m_TypeNum},
    {"DirInit", &CSettingsStore::m_DirInit},
}};

// The text keys in the order option.ini receives them (after CompilerStyle and BackupType).
constexpr std::array<KeyField, 26> kWriteOrder{{
    {"CompilerPath", &CSettingsStore::m_CompilerPath},
    {"Device", &CSettingsStore::m_Device},
    {"AsmPath", &CSettingsStore::m_AsmPath},
    {"LinkerPath", &CSettingsStore::m_LinkerPath},
    {"LinkerOption", &CSettingsStore::m_LinkerOption},
    {"AsmOption", &CSettingsStore::m_AsmOption},
    {"CompilerOption", &CSettingsStore::m_CompilerOption},
    {"COM", &CSettingsStore::m_COM},
    {"BAUDRATE", &CSettingsStore::m_BAUDRATE},
    {"CLOCK", &CSettingsStore::m_CLOCK},
    {"CLOCKFINAL", &CSettingsStore::m_CLOCKFINAL},
    {"FONTFACENAME", &CSettingsStore::m_FONTFACENAME},
    {"FONTSIZE", &CSettingsStore::m_FONTSIZE},
    {"FONTCOLORFOR", &CSettingsStore::m_FONTCOLORFOR},
    {"FONTCOLORBACK", &CSettingsStore::m_FONTCOLORBACK},
    {"EMULROM", &CSettingsStore::m_EMULROM},
    {"EMULRAM", &CSettingsStore::m_EMULRAM},
    {"EMULRESET", &CSettingsStore::m_EMULRESET},
    {"EMULCLOCK", &CSettingsStore::m_EMULCLOCK},
    {"SERIALRADIO", &CSettingsStore::m_SERIALRADIO},
    {"bSubfolder", &CSettingsStore::m_bSubfolder},
    {"bNextpane", &CSettingsStore::m_bNextpane},
    {"bMatchcase", &CSettingsStore::m_bMatchcase},
    {"bWholeword", &CSettingsStore::m_bWholeword},
    {"TypeNum", &CSettingsStore::m_TypeNum},
    {"DirInit", &CSettingsStore::m_DirInit},
}};

const QStringList kDeviceNames{"DO80Z520",   "VO80Z510", "VA80D590O", "DI80V590I",  "PALOMIX10",
                               "ZENVA11EVA", "ZENVA21",  "FELDAR10",  "MANTIVEX10", "ORDA"};

}  // namespace

int CSettingsStore::ParseHex(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(u"0x", Qt::CaseInsensitive)) {
        t.remove(0, 2);
    }
    int value = 0;
    for (QChar c : t) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0 || value > 0x7FFFFFF) {
            break;
        }
        value = value * 16 + digit;
    }
    return value;
}

int CSettingsStore::StyleInRange(int style)
{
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
    return StyleInRange(
        ParseHex(CProfileFile::ReadString(OptionIniPath(), kSection, "CompilerStyle")));
}

int CSettingsStore::ReadBackupTypeFromOptionIni() const
{
    return BackupTypeInRange(
        ParseHex(CProfileFile::ReadString(OptionIniPath(), kSection, "BackupType")));
}

void CSettingsStore::LoadAtStartup(const QString& systemDirectory)
{
    m_SystemPath = Host::WithTrailingSeparator(systemDirectory.isEmpty() ? Host::SystemDirectory()
                                                                         : systemDirectory);
    CProfileFile::WriteString(OptionIniPath(), kSection, "SystemPath", m_SystemPath);

    CProfileFile ini(OptionIniPath());
    ini.Load();
    m_CompilerStyle = StyleInRange(ParseHex(ini.Read(kSection, "CompilerStyle")));
    m_BackupType = BackupTypeInRange(ParseHex(ini.Read(kSection, "BackupType")));
    for (const KeyField& f : kReadOrder) {
        this->*f.member = ini.Read(kSection, f.key);
    }
    for (QString* flag : {&m_bSubfolder, &m_bNextpane, &m_bMatchcase, &m_bWholeword, &m_TypeNum}) {
        if (flag->isEmpty()) {
            *flag = QStringLiteral("0");
        }
    }
    if (m_DirInit.isEmpty()) {
        m_DirInit = DefaultDirInit();
    }
    m_LibraryProject = false;
}

bool CSettingsStore::SaveToOptionIni() const
{
    CProfileFile ini(OptionIniPath());
    if (!ini.Load() && QFileInfo::exists(OptionIniPath())) {
        return false;  // never replace a settings file we could not read
    }
    ini.Write(kSection, "CompilerStyle", QString::number(m_CompilerStyle));
    ini.Write(kSection, "BackupType", QString::number(m_BackupType));
    for (const KeyField& f : kWriteOrder) {
        ini.Write(kSection, f.key, this->*f.member);
    }
    return ini.Save();
}

void CSettingsStore::ApplyProfile(int style, const QString& keilDirectory)
{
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
    m_Device = QStringLiteral("-G ") + (kDeviceNames.contains(name) ? name : kDeviceNames.front());
}

void CSettingsStore::SetCompilerByName(const QString& name)
{
    if (name == u"Classic") {
        ApplyProfile(kStyleClassic, QString());
    } else if (name == u"New") {
        ApplyProfile(kStyleNew, QString());
    } else {
        ApplyProfile(kStyleKeil, Host::DefaultKeilDirectory());
    }
}

QString* CSettingsStore::Field(const QString& key)
{
    for (const KeyField& f : kReadOrder) {
        if (key.compare(QLatin1String(f.key), Qt::CaseInsensitive) == 0) {
            return &(this->*f.member);
        }
    }
    if (key.compare(u"SystemPath", Qt::CaseInsensitive) == 0) {
        return &m_SystemPath;
    }
    return nullptr;
}

const QString* CSettingsStore::Field(const QString& key) const
{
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
    if (com.size() == 4 && com.startsWith(u"COM", Qt::CaseInsensitive) && com[3].isDigit()) {
        return com[3].digitValue();
    }
    return 0;
}

QString CSettingsStore::DevicePathForPort(const QString& com) const
{
    const int n = PortNumberOf(com);
    if (n == 0) {
        return com;
    }
    const QString mapped = CProfileFile::ReadString(OptionIniPath(), "Ports", com);
    return mapped.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(n - 1) : mapped;
}
