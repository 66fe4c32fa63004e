#pragma once

#include <QDialog>

// Help > About KORVAN: "Korvan Info" with the program's version and icon.
class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDialog(QWidget* parent = nullptr);
    static QString VersionText();
    // The installed user guide, linked from the dialog.
    static QString GuidePath();
    // The least width at which a dialog's title shows whole in its title bar.
    static int MinimumWidthForTitle(const QString& title, const QWidget* dialog);
};
