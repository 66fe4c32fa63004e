#pragma once

#include "settings/ToolchainProfile.h"

#include <QString>

class CSettingsStore;
class CWorkspace;
class IUserInterface;

// The project "Option" sheet without its widgets: the General page's compile style and backup
// type, and the tool paths and options of the Compiler, Asm and Linker pages. Choosing a style
// writes its defaults into the pages at once; OK hands everything to the settings store, writes
// option.ini and saves an open workspace. Cancel is simply dropping the object. User-interface
// thread.
class COptionSheet {
public:
    static inline const QString kCaption = QStringLiteral("Option");

    COptionSheet(CSettingsStore& settings, CWorkspace& workspace, IUserInterface& ui);

    // The pages as the store holds them now.
    void Open();

    int Style() const { return m_style; }
    int BackupType() const { return m_backupType; }
    // What the Compiler, Asm and Linker pages show; edits in the pages are written here.
    ToolchainProfile& Tools() { return m_tools; }
    const ToolchainProfile& Tools() const { return m_tools; }
    // The KEIL tools directory of the KEIL style (ends with the separator).
    const QString& KeilDirectory() const { return m_keilDirectory; }

    // "New style": style 2 with its defaults.
    void ChooseNewStyle();
    // "KEIL" once the directory chooser returned (empty: cancelled). The four tools must all be
    // there, else the first missing one is reported. Either way the pages are rewritten with the
    // defaults of the style that ends up selected. True when KEIL was selected.
    bool ChooseKeil(const QString& directory);
    // 4 Nothing, 5 Backup Output only, 6 Backup All; other values are ignored.
    void SetBackupType(int type);

    // The store takes the pages; option.ini and an open workspace are written. False when a file
    // could not be written (reported to the user).
    bool Ok();

private:
    void ApplyDefaults();

    CSettingsStore& m_settings;
    CWorkspace& m_workspace;
    IUserInterface& m_ui;
    int m_style = 0;
    int m_backupType = 0;
    QString m_keilDirectory;
    ToolchainProfile m_tools;
};
