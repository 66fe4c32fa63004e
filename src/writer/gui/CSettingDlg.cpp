/*
 * Builds the setting dialog from its four pages and lets the caller collect the results after OK.
 * The app's values are fetched once and handed to the pages as starting values; from then on the
 * pages hold the edits, and this class does not write them back. The two pages that start
 * operations share one outgoing signal, so the main dialog need not know them.
 */
#include "writer/gui/CSettingDlg.h"

#include "writer/CKelvasparApp.h"
#include "writer/gui/SettingPages.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CSettingDlg::CSettingDlg(CKelvasparApp& app, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("135"));
    setWindowTitle(QStringLiteral("setting"));
    const CKelvasparApp::CSettingPages values = app.OpenSettings();

    // This page and the lock bit page are kept as members because the getters read them later; the
    // other two act on the app directly.
    m_autoConfig = new CAutoConfigPage(values.switches);
    auto* userDefine = new CUserDefinePage(app);
    auto* readIf = new CReadIfPage(app, values.row0000, values.row0008);
    m_lockBit = new CLockBitPage(values.lockLevel);
    m_sheet = new QTabWidget;
    m_sheet->setObjectName(QStringLiteral("1063"));
    m_sheet->setUsesScrollButtons(false);  // all four tabs in sight
    m_sheet->addTab(m_autoConfig, QStringLiteral("auto config"));
    m_sheet->addTab(userDefine, QStringLiteral("user define"));
    m_sheet->addTab(readIf, QStringLiteral("information block"));
    m_sheet->addTab(m_lockBit, QStringLiteral("lock bit"));
    connect(userDefine, &CUserDefinePage::started, this, &CSettingDlg::operationStarted);
    connect(readIf, &CReadIfPage::started, this, &CSettingDlg::operationStarted);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sheet);
    layout->addWidget(buttons);
}

// Reads the page as it stands, whether the dialog was accepted or not, so the caller checks the
// result first and calls this before the dialog is deleted.
CAutoSwitches CSettingDlg::Switches() const
{
    return m_autoConfig->Switches();
}

int CSettingDlg::LockLevel() const
{
    return m_lockBit->Level();
}
