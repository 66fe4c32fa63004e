/*
 * Keeps a working copy of the style, backup type and tool settings, which reaches the settings
 * store only in Ok. Open must run first, because Ok copies every member, and before Open these are
 * still zero and empty. Choosing a style replaces the whole of m_tools through ApplyDefaults, so
 * edits made in the pages are lost at that point.
 */
#include "ide/COptionSheet.h"

#include "host/Paths.h"
#include "seam/IUserInterface.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"

COptionSheet::COptionSheet(CSettingsStore& settings, CWorkspace& workspace, IUserInterface& ui)
    : m_settings(settings),
      m_workspace(workspace),
      m_ui(ui)
{}

void COptionSheet::Open()
{
    m_style = CSettingsStore::StyleInRange(m_settings.m_CompilerStyle);
    m_backupType = CSettingsStore::BackupTypeInRange(m_settings.m_BackupType);
    // A KEIL project keeps its tools directory for when a failed choice falls back to it.
    m_keilDirectory = m_style == kStyleKeil && !m_settings.m_CompilerPath.isEmpty()
                          ? Host::DirectoryOf(m_settings.m_CompilerPath)
                          : Host::DefaultKeilDirectory();
    m_tools = {m_settings.m_CompilerPath, m_settings.m_CompilerOption, m_settings.m_AsmPath,
               m_settings.m_AsmOption,    m_settings.m_LinkerPath,     m_settings.m_LinkerOption};
}

void COptionSheet::ApplyDefaults()
{
    m_tools = ProfileForStyle(m_style, m_keilDirectory);
}

void COptionSheet::ChooseNewStyle()
{
    m_style = kStyleNew;
    ApplyDefaults();
}

// The directory and style are set before ApplyDefaults, which reads both. On a cancel or a missing
// tool neither changes, so the pages get the defaults of the style already selected.
bool COptionSheet::ChooseKeil(const QString& directory)
{
    if (!directory.isEmpty()) {
        const QString keil = Host::WithTrailingSeparator(Host::ToHostPath(directory));
        const QString missing = MissingKeilTool(keil);
        if (missing.isEmpty()) {
            m_keilDirectory = keil;
            m_style = kStyleKeil;
            ApplyDefaults();
            return true;
        }
        m_ui.MessageBox(missing);
    }
    ApplyDefaults();
    return false;
}

void COptionSheet::SetBackupType(int type)
{
    // A type is accepted only if the range check hands it back unchanged.
    if (CSettingsStore::BackupTypeInRange(type) == type) {
        m_backupType = type;
    }
}

bool COptionSheet::Ok()
{
    m_settings.m_CompilerStyle = m_style;
    m_settings.m_BackupType = m_backupType;
    m_settings.m_CompilerPath = m_tools.compilerPath;
    m_settings.m_CompilerOption = m_tools.compilerOption;
    m_settings.m_AsmPath = m_tools.asmPath;
    m_settings.m_AsmOption = m_tools.asmOption;
    m_settings.m_LinkerPath = m_tools.linkerPath;
    m_settings.m_LinkerOption = m_tools.linkerOption;
    bool ok = true;
    // The store already holds the new values here, and a failed write does not keep the workspace
    // from being saved.
    if (!m_settings.SaveToOptionIni()) {
        m_ui.MessageBox(CWorkspace::kCannotWrite.arg(m_settings.OptionIniPath()));
        ok = false;
    }
    if (m_workspace.IsOpen()) {
        // SaveWorkspace stands left of && so that it runs even when ok is already false.
        ok = m_workspace.SaveWorkspace() && ok;
    }
    return ok;
}
