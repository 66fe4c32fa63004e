/*
 * Shows the device families and the products of the chosen one, with the state held in a
 * CDeviceSelection. A family change goes to the selection first and the product list is then
 * rebuilt from it. The selection's Ok is called only from accept, so Cancel closes the dialog
 * without it.
 */
#include "ide/gui/workspace/CDeviceDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

CDeviceDialog::CDeviceDialog(CSettingsStore& settings, CWorkspace& workspace, IUserInterface& ui,
                             QWidget* parent)
    : QDialog(parent),
      m_selection(settings, workspace, ui),
      m_families(new QComboBox(this)),
      m_products(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("168"));
    setWindowTitle(CDeviceSelection::kCaption);
    m_families->setObjectName(QStringLiteral("1063"));
    m_products->setObjectName(QStringLiteral("1064"));
    m_products->setColumnCount(1);
    m_products->setHeaderLabels({CDeviceSelection::kProductColumn});
    m_products->header()->setStretchLastSection(true);  // as wide as the list
    m_products->setRootIsDecorated(false);
    m_products->setSelectionMode(QAbstractItemView::SingleSelection);
    m_products->setMinimumSize(fontMetrics().averageCharWidth() * 40, fontMetrics().height() * 9);

    // Opened before the families and the selected index are read from it.
    m_selection.Open();
    m_families->addItems(m_selection.Families());
    // Set before the signal is connected, so the initial fill does not call SelectFamily;
    // ShowProducts is therefore called by hand once.
    m_families->setCurrentIndex(m_selection.SelectedFamily());
    ShowProducts();
    connect(m_families, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_selection.SelectFamily(index);
        ShowProducts();
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_families);
    layout->addWidget(m_products, 1);
    layout->addWidget(buttons);
}

void CDeviceDialog::ShowProducts()
{
    // Clearing deletes the old items; the tree owns the new ones.
    m_products->clear();
    for (const QString& product : m_selection.Products()) {
        m_products->addTopLevelItem(new QTreeWidgetItem(QStringList{product}));
    }
}

void CDeviceDialog::accept()
{
    // The row picked in the product list is not passed on: only the family has reached the
    // selection.
    m_selection.Ok();
    QDialog::accept();
}
