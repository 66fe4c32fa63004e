#pragma once

#include "ide/CDeviceSelection.h"

#include <QDialog>

class QComboBox;
class QTreeWidget;

// "Device": the drop-down list of device families (1063) and the products of the selected one
// (1064, one column "Product"). OK stores the family's device option through CDeviceSelection.
class CDeviceDialog : public QDialog {
    Q_OBJECT
public:
    CDeviceDialog(CSettingsStore& settings, CWorkspace& workspace, IUserInterface& ui,
                  QWidget* parent = nullptr);

    void accept() override;

private:
    void ShowProducts();

    CDeviceSelection m_selection;
    QComboBox* m_families;
    QTreeWidget* m_products;
};
