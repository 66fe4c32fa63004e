/*
 * Edits the workspace's own list of data-access breakpoints, with no copy in between, so that Add
 * and Remove take effect at once and Ok only has to save; the selected area sets both the limit
 * Add parses against and the text that explains a refusal.
 */
#include "debug/CHwBreakpointDialog.h"

#include "devices/DeviceTable.h"
#include "link/LinkText.h"
#include "workspace/CWorkspace.h"

#include <algorithm>

CHwBreakpointDialog::CHwBreakpointDialog(CWorkspace& workspace, const QString& deviceOption)
    : m_workspace(workspace),
      m_idataShown(IsFlashOnly(deviceOption) || IsSmallPage(deviceOption))
{}

void CHwBreakpointDialog::SelectIdata(bool idata)
{
    m_idataSelected = idata && m_idataShown;
}

const QStringList& CHwBreakpointDialog::Entries() const
{
    return m_workspace.HwBreakpoints();
}

bool CHwBreakpointDialog::Add(const QString& addressText)
{
    if (!LinkText::ParseDataAddress(addressText, m_idataSelected ? 0xFF : 0xFFFF)) {
        return false;
    }
    m_workspace.HwBreakpoints().append(
        (m_idataSelected ? QStringLiteral("[IDATA]") : QStringLiteral("[XDATA]")) +
        addressText.trimmed());
    return true;
}

QString CHwBreakpointDialog::BadAddressMessage(const QString& addressText) const
{
    return m_idataSelected
               ? QStringLiteral("\"%1\" is not an IDATA address (0 to 255, or 0x0 to 0xFF).")
                     .arg(addressText)
               : QStringLiteral("\"%1\" is not an XDATA address (0 to 65535, or 0x0 to 0xFFFF).")
                     .arg(addressText);
}

void CHwBreakpointDialog::Remove(QList<int> selectedRows)
{
    // Rows go from the highest down, so that a removal never shifts one still to come: rows 1, 3,
    // 3 become 3, 1. std::unique drops only neighbouring equals, so it needs the sort first; a 3
    // left in twice would also remove the entry that moved up into row 3.
    std::sort(selectedRows.begin(), selectedRows.end(), std::greater<>());
    selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
    QStringList& entries = m_workspace.HwBreakpoints();
    for (const int row : selectedRows) {
        if (row >= 0 && row < entries.size()) {
            entries.removeAt(row);
        }
    }
}

bool CHwBreakpointDialog::Ok()
{
    return m_workspace.SaveHwBreakpoints();
}
