#pragma once

#include "settings/CompilerStyle.h"
#include "settings/ToolchainProfile.h"

#include <QString>
#include <QStringList>

// The application-wide settings: tool paths and options, compiler style and backup type, device
// option, serial and emulator settings, editor fonts and Find in Files options. Loaded from
// option.ini in the system directory at start-up, overridden by the open project's `Option`
// section, written back whenever a settings dialog is confirmed. Text fields hold the file's
// text as it stands.
class CSettingsStore {
public:
    static inline const QString kSection = QStringLiteral("Option");
    static inline const QString kFileName = QStringLiteral("option.ini");

    // Reads option.ini from the system directory (Host::SystemDirectory() when empty), after
    // writing `SystemPath` into it. A missing or unreadable file leaves the defaults.
    void LoadAtStartup(const QString& systemDirectory = QString());
    // Writes every key into SystemPath + "option.ini"; false when the file could not be written.
    bool SaveToOptionIni() const;
    int ReadStyleFromOptionIni() const;
    int ReadBackupTypeFromOptionIni() const;

    // Fills the six tool fields from the style's profile and sets `CompilerStyle`.
    void ApplyProfile(int style, const QString& keilDirectory);
    // Macro SetDevice / new workspace: a known device name, else the default device.
    void SetDeviceByName(const QString& name);
    // Macro SetCompiler / new workspace: "Classic", "New", anything else KEIL in its default place.
    void SetCompilerByName(const QString& name);

    // The text fields by option.ini key (matched without regard to case); unknown keys read empty
    // and are not stored. `CompilerStyle` and `BackupType` are numbers: see the members. The keys
    // and the order they are written in are in settings/SettingsKeys.h.
    QString Value(const QString& key) const;
    bool SetValue(const QString& key, const QString& value);

    // "COMn" names the device in the `Ports` section of option.ini, else /dev/ttyS<n-1>;
    // any other text is a device path already.
    QString DevicePathForPort(const QString& com) const;
    // The n of "COMn", 0 for a device path.
    static int PortNumberOf(const QString& com);

    static int StyleInRange(int style);
    static int BackupTypeInRange(int type);

    QString OptionIniPath() const { return m_SystemPath + kFileName; }

    int m_CompilerStyle = kStyleNew;
    int m_BackupType = kBackupNothing;
    QString m_SystemPath;
    QString m_CompilerPath;
    QString m_CompilerOption;
    QString m_AsmPath;
    QString m_AsmOption;
    QString m_LinkerPath;
    QString m_LinkerOption;
    QString m_Device;
    QString m_COM;
    QString m_BAUDRATE;
    QString m_CLOCK;
    QString m_CLOCKFINAL;
    QString m_FONTFACENAME;
    QString m_FONTSIZE;
    QString m_FONTCOLORFOR;
    QString m_FONTCOLORBACK;
    QString m_EMULROM;
    QString m_EMULRAM;
    QString m_EMULRESET;
    QString m_EMULCLOCK;
    QString m_SERIALRADIO;
    QString m_bSubfolder = QStringLiteral("0");
    QString m_bNextpane = QStringLiteral("0");
    QString m_bMatchcase = QStringLiteral("0");
    QString m_bWholeword = QStringLiteral("0");
    QString m_TypeNum = QStringLiteral("0");
    QString m_DirInit;
    // The open workspace's main project is a library project; never saved in option.ini.
    bool m_LibraryProject = false;

    // The start directory of Find in Files when none is stored: the user's home directory.
    static QString DefaultDirInit();

private:
    int ReadNumberFromOptionIni(int CSettingsStore::*field) const;
    QString* Field(const QString& key);
    const QString* Field(const QString& key) const;
};
