/*
 * Shows the breakpoint entries held by m_dialog and passes the user's additions and removals to
 * it. The list widget is only a copy, rebuilt from Entries() after each change, so a row's
 * position is also its index in m_dialog. Changes gather in m_dialog until accept calls its Ok;
 * Cancel closes the dialog without that call.
 */
#include "ide/gui/debug/CHwBreakpointDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Push buttons in a dialog are auto-default unless told otherwise, and would become the button
// that Enter presses when they get the focus. That is turned off for the buttons made here.
QPushButton* Button(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CHwBreakpointDlg::CHwBreakpointDlg(CWorkspace& workspace, const QString& deviceOption,
                                   QWidget* parent)
    : QDialog(parent),
      m_dialog(workspace, deviceOption),
      m_address(new QLineEdit(this)),
      m_xdata(new QRadioButton(QStringLiteral("XDATA"), this)),
      m_idata(new QRadioButton(QStringLiteral("IDATA"), this)),
      m_list(new QTreeWidget(this)),
      m_refusal(new QLabel(this))
{
    setObjectName(QStringLiteral("hwBreakpointDialog"));
    setWindowTitle(CHwBreakpointDialog::kCaption);
    m_address->setObjectName(QStringLiteral("hwBreakpointAddress"));
    m_xdata->setObjectName(QStringLiteral("hwBreakpointXdata"));
    m_idata->setObjectName(QStringLiteral("hwBreakpointIdata"));
    m_list->setObjectName(QStringLiteral("hwBreakpointList"));
    m_refusal->setObjectName(QStringLiteral("hwBreakpointRefusal"));
    m_refusal->setWordWrap(true);
    m_list->setHeaderLabels({CHwBreakpointDialog::kListHeader});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);

    // Checked before the connection below and not reported to m_dialog, so the display relies on
    // m_dialog starting out with XDATA. Where IDATA is hidden, XDATA stays the only choice.
    m_xdata->setChecked(true);
    m_idata->setVisible(m_dialog.IdataShown());
    // The two radio buttons share a parent and so exclude each other; going back to XDATA arrives
    // here as checked == false.
    connect(m_idata, &QRadioButton::toggled, this,
            [this](bool checked) { m_dialog.SelectIdata(checked); });

    QPushButton* add = Button(QStringLiteral("Add"), QStringLiteral("hwBreakpointAdd"), this);
    QPushButton* remove =
        Button(QStringLiteral("Remove"), QStringLiteral("hwBreakpointRemove"), this);
    connect(add, &QPushButton::clicked, this, &CHwBreakpointDlg::AddEntry);
    connect(remove, &QPushButton::clicked, this, &CHwBreakpointDlg::RemoveSelected);
    // Enter in the address field adds the entry just as the Add button does.
    connect(m_address, &QLineEdit::returnPressed, this, &CHwBreakpointDlg::AddEntry);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("hwBreakpointOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("hwBreakpointCancel"));
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* entry = new QGridLayout;
    entry->addWidget(new QLabel(QStringLiteral("Address:"), this), 0, 0);
    entry->addWidget(m_address, 0, 1);
    entry->addWidget(add, 0, 2);
    auto* spaces = new QHBoxLayout;
    spaces->addWidget(m_xdata);
    spaces->addWidget(m_idata);
    spaces->addStretch();
    entry->addLayout(spaces, 1, 1);
    entry->addWidget(remove, 1, 2);
    entry->addWidget(m_refusal, 2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(entry);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(360, 300);
    ShowEntries();
}

void CHwBreakpointDlg::ShowEntries()
{
    // Clearing deletes the items and with them the selection. The list must stay unsorted, or its
    // rows would no longer match the indexes that RemoveSelected passes on.
    m_list->clear();
    for (const QString& entry : m_dialog.Entries()) {
        // The item is added to the list by its constructor, and the list owns it.
        new QTreeWidgetItem(m_list, {entry});
    }
}

void CHwBreakpointDlg::AddEntry()
{
    // A refused address leaves the entries and the typed text alone, and its message stays until
    // an address is accepted.
    if (!m_dialog.Add(m_address->text())) {
        m_refusal->setText(m_dialog.BadAddressMessage(m_address->text()));
        return;
    }
    m_refusal->clear();
    ShowEntries();
}

void CHwBreakpointDlg::RemoveSelected()
{
    // The rows are all collected before anything is removed, and handed over in one call, because
    // they refer to the list as it stands now. If rows 1 and 3 were removed one by one, row 3
    // would have become row 2 after the first. They come in the order of selectedItems, which need
    // not be ascending, and the list is empty when nothing is selected.
    QList<int> rows;
    for (QTreeWidgetItem* item : m_list->selectedItems()) {
        rows << m_list->indexOfTopLevelItem(item);
    }
    m_dialog.Remove(rows);
    ShowEntries();
}

void CHwBreakpointDlg::accept()
{
    m_dialog.Ok();  // a failed write has been reported; the dialog closes as it would
    QDialog::accept();
}
