/*
 * Edits the workspace's own list of data-access breakpoints directly, with no copy in between, so
 * that Ok only has to save it.
 */
#include "debug/CHwBreakpointDialog.h"

#include "devices/DeviceTable.h"
#include "workspace/CWorkspace.h"

#include <algorithm>

CHwBreakpointDialog::CHwBreakpointDialog(CWorkspace& workspace, const QString& deviceOption)
    : m_workspace(workspace),
      m_idataShown(IsFlashOnly(deviceOption) || IsSmallPage(deviceOption))
{}

void CHwBreakpointDialog::SelectIdata(bool idata)
{
    // A request for IDATA where it is not shown selects XDATA.
    m_idataSelected = idata && m_idataShown;
}

const QStringList& CHwBreakpointDialog::Entries() const
{
    return m_workspace.HwBreakpoints();
}

void CHwBreakpointDialog::Add(const QString& addressText)
{
    m_workspace.HwBreakpoints().append(
        (m_idataSelected ? QStringLiteral("[IDATA]") : QStringLiteral("[XDATA]")) + addressText);
}

void CHwBreakpointDialog::Remove(QList<int> selectedRows)
{
    // Removal runs from the highest row down, because each removal shifts the later rows. For rows
    // 1 and 3, taking 1 first would turn old row 3 into row 2.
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
