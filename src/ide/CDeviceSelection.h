#pragma once

#include <QString>
#include <QStringList>

class CSettingsStore;
class CWorkspace;
class IUserInterface;

// The "Device" dialog without its widgets: a drop-down list of the device families, the
// products of the selected family (for information only), OK and Cancel. OK stores the chosen
// family's device option as the `Device` setting, writes option.ini and saves an open
// workspace, so that its `Device` follows. Cancel is simply dropping the object.
class CDeviceSelection {
public:
    static inline const QString kCaption = QStringLiteral("Device");
    static inline const QString kProductColumn = QStringLiteral("Product");

    CDeviceSelection(CSettingsStore& settings, CWorkspace& workspace, IUserInterface& ui);

    // Fills the lists for the current device option: its family is selected (the first family
    // for an empty option); an option of no family leaves no selection and no products.
    void Open();

    QStringList Families() const;
    int SelectedFamily() const { return m_selected; }
    const QStringList& Products() const { return m_products; }

    // A change of the family list's selection (-1 for none).
    void SelectFamily(int index);

    // Stores the selected family's option (empty without a selection) and saves. False when
    // option.ini or the workspace file could not be written (reported to the user).
    bool Ok();

private:
    CSettingsStore& m_settings;
    CWorkspace& m_workspace;
    IUserInterface& m_ui;
    int m_selected = -1;
    QStringList m_products;
};
