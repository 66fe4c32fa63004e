#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CWorkspace;

// The H/W BreakPoint dialog without its widgets: the data-access breakpoints of the workspace,
// edited in place ("[XDATA]" or "[IDATA]" + the address as typed). Cancel keeps the edits made
// in the dialog until the workspace is saved or closed; OK saves them at once.
// User-interface thread.
class CHwBreakpointDialog {
public:
    static inline const QString kCaption = QStringLiteral("H/W BreakPoint");
    static inline const QString kListHeader = QStringLiteral("H/W Breakpoints");

    // The device option decides whether IDATA may be chosen.
    CHwBreakpointDialog(CWorkspace& workspace, const QString& deviceOption);

    bool IdataShown() const { return m_idataShown; }
    bool IdataSelected() const { return m_idataSelected; }
    // Selecting IDATA is possible only where it is shown; XDATA is selected on opening.
    void SelectIdata(bool idata);
    const QStringList& Entries() const;
    // The text as typed, when it is an address of the selected area (decimal, or hexadecimal
    // after "0x"; IDATA to 0xFF, XDATA to 0xFFFF). Anything else is refused: false, and the
    // message to show is BadAddressMessage.
    bool Add(const QString& addressText);
    QString BadAddressMessage(const QString& addressText) const;
    // Removes every selected row (indexes into Entries, in any order; duplicates and rows out
    // of range are ignored).
    void Remove(QList<int> selectedRows);
    // False when the workspace file could not be written (the user has been told).
    bool Ok();

private:
    CWorkspace& m_workspace;
    bool m_idataShown = false;
    bool m_idataSelected = false;
};
