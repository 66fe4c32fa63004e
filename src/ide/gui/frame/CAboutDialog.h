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
};
