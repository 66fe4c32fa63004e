#pragma once

#include "isp/FlashThread.h"

#include <QDialog>

class CAutoConfigPage;
class CKelvasparApp;
class CLockBitPage;
class QTabWidget;

// "setting": the four pages in a tab sheet, OK and Cancel. It opens with the app's switches,
// lock level and the device's information-block rows; the caller stores Switches and
// LockLevel on OK. Sending, reading and writing from the pages happen at once.
class CSettingDlg : public QDialog {
    Q_OBJECT
public:
    CSettingDlg(CKelvasparApp& app, QWidget* parent = nullptr);

    CAutoSwitches Switches() const;
    int LockLevel() const;
    QTabWidget* Sheet() const { return m_sheet; }

signals:
    // A page handed something to the app (a command sent, a read or write started).
    void operationStarted();

private:
    QTabWidget* m_sheet;
    CAutoConfigPage* m_autoConfig;
    CLockBitPage* m_lockBit;
};
