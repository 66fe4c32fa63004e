#pragma once

#include "debug/CHwBreakpointDialog.h"

#include <QDialog>

class CWorkspace;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

// The "H/W BreakPoint" dialog: an address, XDATA or IDATA (IDATA only where the device has it),
// the workspace's hardware-breakpoint list, Add, Remove, OK and Cancel. The list is the
// workspace's, edited in place; OK saves it. An address that does not parse or fit its area is
// refused, with the reason under the address field.
class CHwBreakpointDlg : public QDialog {
public:
    CHwBreakpointDlg(CWorkspace& workspace, const QString& deviceOption, QWidget* parent = nullptr);

    void accept() override;

private:
    void ShowEntries();
    void AddEntry();
    void RemoveSelected();

    CHwBreakpointDialog m_dialog;
    QLineEdit* m_address;
    QRadioButton* m_xdata;
    QRadioButton* m_idata;
    QTreeWidget* m_list;
    QLabel* m_refusal;  // why the last Add was refused; empty after one that was taken
};
