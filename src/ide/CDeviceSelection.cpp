/*
 * Keeps the chosen device family as an index into DeviceFamilies and touches the settings only in
 * Ok, so dropping the object changes nothing. SelectFamily sets the index and the product list
 * together.
 */
#include "ide/CDeviceSelection.h"

#include "devices/DeviceTable.h"
#include "seam/IUserInterface.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"

CDeviceSelection::CDeviceSelection(CSettingsStore& settings, CWorkspace& workspace,
                                   IUserInterface& ui)
    : m_settings(settings),
      m_workspace(workspace),
      m_ui(ui)
{}

void CDeviceSelection::Open()
{
    const QString& option = m_settings.m_Device;
    SelectFamily(option.isEmpty() ? 0 : FamilyIndexOfOption(option));
}

QStringList CDeviceSelection::Families() const
{
    QStringList families;
    for (const DeviceFamily& family : DeviceFamilies()) {
        families << family.family;
    }
    return families;
}

void CDeviceSelection::SelectFamily(int index)
{
    const auto families = DeviceFamilies();
    const bool valid = index >= 0 && index < static_cast<int>(families.size());
    // Any index outside the table becomes -1, so Ok can use m_selected after testing only its
    // sign.
    m_selected = valid ? index : -1;
    m_products = valid ? families[static_cast<std::size_t>(index)].products : QStringList();
}

bool CDeviceSelection::Ok()
{
    const auto families = DeviceFamilies();
    m_settings.m_Device =
        m_selected >= 0 ? families[static_cast<std::size_t>(m_selected)].option : QString();
    bool ok = true;
    if (!m_settings.SaveToOptionIni()) {
        m_ui.MessageBox(CWorkspace::kCannotWrite.arg(m_settings.OptionIniPath()));
        ok = false;
    }
    if (m_workspace.IsOpen()) {
        // SaveWorkspace stands on the left so that it runs even when option.ini could not be
        // written; `ok && ...` would skip it.
        ok = m_workspace.SaveWorkspace() && ok;
    }
    return ok;
}
