#include "writer/gui/CKelvasparDlg.h"

#include "gui/CHexView.h"
#include "link/CPortTarget.h"
#include "writer/CKelvasparApp.h"
#include "writer/gui/CAboutDlg.h"
#include "writer/gui/CKelvasparUi.h"
#include "writer/gui/CSettingDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QThread>

CKelvasparDlg::CKelvasparDlg(CKelvasparApp& app, CKelvasparUi& ui, QWidget* parent)
    : QDialog(parent),
      m_app(app),
      m_ui(ui)
{
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("Kelvaspar For ZenVA2.0"));
    setWindowIcon(KelvasparIcon());
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    BuildControls();
    resize(780, 620);
    m_ui.SetParentWidget(this);
    m_refreshTimer.setObjectName(QStringLiteral("timer1"));
    m_refreshTimer.setInterval(kRefreshMs);
    m_replyTimer.setObjectName(QStringLiteral("timer0"));
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setInterval(kReplyTimeoutMs);
    Connect();

    QStringList ports;
    for (int i = 0; i < m_port->count(); ++i) {
        ports.append(m_port->itemText(i));
    }
    m_app.Initialise(ports);
    if (m_port->findText(m_app.PortText()) < 0) {
        m_port->addItem(m_app.PortText());  // a path typed in an earlier run
    }
    ShowImage();
    RefreshControls();
}

// Repeats the shutdown steps of done for a dialog destroyed without being closed. The parent
// pointer is cleared last, after the worker has finished.
CKelvasparDlg::~CKelvasparDlg()
{
    m_ui.SetShuttingDown();
    m_app.Stop();
    WaitForWorker();
    m_ui.SetParentWidget(nullptr);
}

void CKelvasparDlg::Connect()
{
    auto onClick = [this](const char* id, auto handler) {
        connect(findChild<QPushButton*>(QLatin1String(id)), &QPushButton::clicked, this, handler);
    };
    onClick("1003", [this] { OnNew(); });
    onClick("1001", [this] { OnOpen(); });
    onClick("1080", [this] { OnOperationButton(m_app.SetDevice()); });
    onClick("1042", [this] { OnOperationButton(m_app.Erase()); });
    onClick("1022", [this] { OnOperationButton(m_app.BlankCheck()); });
    onClick("1040", [this] { OnOperationButton(m_app.Write()); });
    onClick("1039", [this] { OnOperationButton(m_app.Verify()); });
    onClick("1041", [this] { OnOperationButton(m_app.Read()); });
    onClick("1062", [this] { OnOperationButton(m_app.Lock()); });
    onClick("1055", [this] { OnOperationButton(m_app.Auto()); });
    onClick("1053", [this] { m_app.Stop(); });
    onClick("1056", [this] { OpenSettingDialog(); });
    onClick("About", [this] { OpenAbout(); });

    connect(m_port, &QComboBox::currentIndexChanged, this, &CKelvasparDlg::OnPortChosen);
    // A path typed and left without Enter is taken all the same.
    connect(m_port->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        const QString text = m_port->currentText().trimmed();
        // An emptied field goes back to the selected port's text, and the app is not told.
        if (text.isEmpty()) {
            m_port->setEditText(m_port->itemText(m_port->currentIndex()));
            return;
        }
        // Enter may already have added the text under the InsertAtBottom policy; the search keeps
        // a path from being listed twice.
        if (m_port->findText(text) < 0) {
            m_port->addItem(text);
        }
        // Selecting the entry is what reaches the app, through currentIndexChanged and
        // OnPortChosen; if it is selected already, no signal follows.
        m_port->setCurrentIndex(m_port->findText(text));
    });
    connect(m_baud, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_app.SelectBaud(index); });
    connect(m_device, &QComboBox::currentIndexChanged, this, &CKelvasparDlg::OnDeviceChosen);
    connect(m_code, &QRadioButton::clicked, this, [this] {
        m_app.SelectCode();
        RefreshControls();
    });
    connect(m_eeprom, &QRadioButton::clicked, this, [this] {
        m_app.SelectEeprom();
        RefreshControls();
    });

    connect(&m_app, &CKelvasparApp::ViewChanged, this, [this] {
        ShowImage();
        RefreshControls();
    });
    // The timer itself is the receiver, so a reply announced on another thread is queued to the
    // timer's own thread, the only one that may stop it.
    connect(&m_app, &CKelvasparApp::ReplyNotified, &m_replyTimer, &QTimer::stop);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CKelvasparDlg::OnRefreshTick);
    connect(&m_replyTimer, &QTimer::timeout, this, &CKelvasparDlg::OnReplyTimeout);
}

void CKelvasparDlg::OnNew()
{
    m_app.New();
    RefreshControls();
}

void CKelvasparDlg::OnOpen()
{
    const QString path =
        m_chooseFile
            ? m_chooseFile()
            : QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(),
                                           QStringLiteral("hex Files(*.ihex *.hex *.rom *.bin);;"
                                                          "All Files(*)"));
    m_app.Open(path);
    RefreshControls();
}

// The app's title, and whether the chip is a simulated one.
QString CKelvasparDlg::ShownTitle() const
{
    return CPortTarget::IsSimulator(m_app.PortText())
               ? m_app.Title() + QStringLiteral(" [simulated target]")
               : m_app.Title();
}

void CKelvasparDlg::OnPortChosen(int index)
{
    if (index >= 0) {
        m_app.SelectPort(index, m_port->itemText(index));
        setWindowTitle(ShownTitle());
    }
}

void CKelvasparDlg::OnDeviceChosen(int index)
{
    m_app.SelectDevice(index);
    RefreshControls();
}

void CKelvasparDlg::OnOperationButton(bool started)
{
    // A refused click (busy, no file, the port would not open) changes nothing on screen.
    if (started) {
        StartRefresh();
    }
}

void CKelvasparDlg::StartRefresh()
{
    if (!m_refreshTimer.isActive()) {
        m_refreshTimer.start();
    }
}

void CKelvasparDlg::OnRefreshTick()
{
    CFlashState& state = m_app.State();
    // With refreshing off, the texts stay as they are while the progress bar goes on moving.
    if (state.refreshing) {
        m_status->setText(state.StatusText());
        m_path->setText(m_app.PathText());
    }
    m_progress->setValue(state.progress);
    if (!state.busy) {
        // The operation is over: show where it ended (its last text may have come after the
        // display refresh went off) and stop.
        m_refreshTimer.stop();
        ShowProgressAndStatus();
    }
}

void CKelvasparDlg::OnReplyTimeout()
{
    // No answer to the user-defined command: nothing is shown, and the command stays the one
    // awaited until the next reply ends it.
}

void CKelvasparDlg::ShowImage()
{
    m_shown.SetBytes(m_app.ShownBytes(), static_cast<std::uint32_t>(m_app.ShownBase()));
    m_hexView->DataChanged();
}

void CKelvasparDlg::ShowProgressAndStatus()
{
    m_status->setText(m_app.State().StatusText());
    m_progress->setValue(m_app.State().progress);
}

void CKelvasparDlg::RefreshControls()
{
    setWindowTitle(ShownTitle());
    m_path->setText(m_app.PathText());
    {
        const QSignalBlocker blockPort(m_port);
        const QSignalBlocker blockBaud(m_baud);
        const QSignalBlocker blockDevice(m_device);
        if (m_app.PortIndex() < m_port->count()) {
            m_port->setCurrentIndex(m_app.PortIndex());
        }
        m_baud->setCurrentIndex(m_app.BaudIndex());
        m_device->setCurrentIndex(m_app.DeviceIndex());
    }
    m_code->setChecked(!m_app.EepromMode());
    m_eeprom->setChecked(m_app.EepromMode());
    m_eeprom->setVisible(m_app.EepromRadioVisible());
    ShowProgressAndStatus();
}

void CKelvasparDlg::OpenSettingDialog()
{
    if (m_settings != nullptr) {
        m_settings->raise();
        m_settings->activateWindow();
        return;
    }
    m_settings = new CSettingDlg(m_app, this);
    connect(m_settings, &CSettingDlg::operationStarted, this, &CKelvasparDlg::OnSettingsStarted);
    connect(m_settings, &QDialog::finished, this, &CKelvasparDlg::OnSettingsFinished);
    m_settings->open();
}

void CKelvasparDlg::OnSettingsStarted()
{
    if (m_app.OperationName() == CKelvasparApp::kUserDefine) {
        // Starting a running timer begins its 5000 ms again, so a new command gets the full wait.
        m_replyTimer.start();
    }
    if (m_app.State().busy) {
        StartRefresh();
    }
}

void CKelvasparDlg::OnSettingsFinished(int result)
{
    // The pages are read here, while the dialog still exists; after Cancel their switches and lock
    // level are dropped.
    if (result == QDialog::Accepted) {
        m_app.AcceptSettings(m_settings->Switches(), m_settings->LockLevel());
    }
    // The dialog is still emitting finished, so its deletion is left to the event loop. The null
    // pointer lets the next request build a new dialog with current values.
    m_settings->deleteLater();
    m_settings = nullptr;
}

void CKelvasparDlg::OpenAbout()
{
    auto* about = new CAboutDlg(this);
    // open returns at once, so the box has to delete itself when it is closed.
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->open();
}

// There is no time limit: the loop ends only when busy is cleared, so callers request Stop first.
void CKelvasparDlg::WaitForWorker()
{
    // The worker may be waiting for the user-interface thread (a message box, which now only
    // records), so keep the events going rather than joining it here.
    while (m_app.State().busy) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

void CKelvasparDlg::done(int result)
{
    // Accept, reject and the close button all arrive here. The timers stop only after the wait,
    // because its event processing can still deliver ticks, and the base class closes the window
    // last.
    m_ui.SetShuttingDown();
    m_app.Stop();
    WaitForWorker();
    m_refreshTimer.stop();
    m_replyTimer.stop();
    QDialog::done(result);
}
