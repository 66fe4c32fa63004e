#pragma once

#include "gui/CHexBytesSource.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class CHexView;
class CKelvasparApp;
class CKelvasparUi;
class CSettingDlg;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The flash writer's main dialog: the file, serial, device and memory-mode choices, the
// operation buttons, the status line and progress bar, and the hex view of the image. It shows
// CKelvasparApp and hands every click to it; the operations run on the app's worker.
//
// Controls carry their control numbers as object names ("1040" is "&write", "256" the hex
// view). Timer 1 (100 ms) copies the status text, path and progress to the controls while an
// operation runs; timer 0 (5000 ms) waits for the answer to a user-defined command.
class CKelvasparDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 100;
    static constexpr int kReplyTimeoutMs = 5000;

    CKelvasparDlg(CKelvasparApp& app, CKelvasparUi& ui, QWidget* parent = nullptr);
    ~CKelvasparDlg() override;

    // What Open asks for a file; by default the file dialog. Returns "" for Cancel.
    void SetFileChooser(std::function<QString()> chooser) { m_chooseFile = std::move(chooser); }
    // The setting dialog while it is open (it is window-modal and does not block), else null.
    CSettingDlg* SettingDialog() const { return m_settings; }
    CHexView* HexView() const { return m_hexView; }

    bool RefreshTimerActive() const { return m_refreshTimer.isActive(); }
    bool ReplyTimerActive() const { return m_replyTimer.isActive(); }

public slots:
    void OpenSettingDialog();
    void OpenAbout();

protected:
    void done(int result) override;

private:
    void BuildControls();
    QWidget* BuildFileGroup();
    QWidget* BuildSerialGroup();
    QWidget* BuildDeviceGroup();
    QWidget* BuildSelectGroup();
    QWidget* BuildFunctionGroup();
    QWidget* BuildControlGroup();
    QPushButton* Button(const QString& id, const QString& text);
    void Connect();

    void OnNew();
    void OnOpen();
    void OnPortChosen(int index);
    QString ShownTitle() const;
    void OnDeviceChosen(int index);
    void OnOperationButton(bool started);
    void OnSettingsStarted();
    void OnSettingsFinished(int result);
    void OnRefreshTick();
    void OnReplyTimeout();
    void ShowImage();
    // Every member the dialog shows, copied to its control.
    void RefreshControls();
    void ShowProgressAndStatus();
    void StartRefresh();
    void WaitForWorker();

    CKelvasparApp& m_app;
    CKelvasparUi& m_ui;
    std::function<QString()> m_chooseFile;
    CHexBytesSource m_shown;
    QTimer m_refreshTimer;  // timer 1
    QTimer m_replyTimer;    // timer 0
    CSettingDlg* m_settings = nullptr;

    QLineEdit* m_path = nullptr;
    QComboBox* m_port = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_device = nullptr;
    QRadioButton* m_code = nullptr;
    QRadioButton* m_eeprom = nullptr;
    QLineEdit* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    CHexView* m_hexView = nullptr;
};
