#pragma once

#include <QDialog>
#include <QIcon>

// The application icon (window, About box).
QIcon KelvasparIcon();

// "Kelvaspar Info": the icon, "Kelvaspar ver " and the program's version, and OK.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    static QString VersionText();
};
