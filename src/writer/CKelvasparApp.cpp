#include "writer/CKelvasparApp.h"

#include "isp/CIspSerialPort.h"
#include "isp/IspDeviceProfile.h"
#include "seam/IUserInterface.h"
#include "writer/WriterLists.h"

#include <QDir>

// m_ops and m_worker keep to the same m_state, which is how a stop request and the busy flag pass
// between the dialog and the operation.
CKelvasparApp::CKelvasparApp(IUserInterface& ui, CIspSerialPort& port, CKelvasparProfile profile,
                             CFlashTiming timing)
    : m_ui(ui),
      m_port(port),
      m_profile(std::move(profile)),
      m_ops(port, m_state, ui, timing),
      m_worker(port, m_state)
{
    // The reader's notification comes on its own thread; the dialog handles it on its own.
    m_port.SetReplyNotification([this](const QByteArray& reply) {
        // The reply is captured by value, as the call runs later from the event loop.
        QMetaObject::invokeMethod(
            this, [this, reply] { OnReply(reply); }, Qt::QueuedConnection);
    });
}

// Replies are cut off first, then the operation is asked to stop and waited for, because it uses
// m_ops and m_state, which are destroyed right after this.
CKelvasparApp::~CKelvasparApp()
{
    m_port.SetReplyNotification({});
    m_state.stopRequest = true;
    WaitIdle();
}

// Waits for the worker only. What it has queued for this thread, such as the bytes of a Read,
// arrives when the event loop next runs.
void CKelvasparApp::WaitIdle()
{
    m_worker.Join();
}

const CIspDeviceProfile& CKelvasparApp::Profile() const
{
    return IspDeviceProfile(m_deviceIndex);
}

void CKelvasparApp::Initialise(const QStringList& ports)
{
    const CKelvasparSettings s = m_profile.Load();
    m_portIndex = s.comPortBox < ports.size() ? s.comPortBox : 0;
    m_portText = ports.value(m_portIndex, QStringLiteral("COM1"));
    if (!s.comPortName.isEmpty()) {
        m_portText = s.comPortName;
        m_portIndex = ports.contains(m_portText) ? static_cast<int>(ports.indexOf(m_portText))
                                                 : static_cast<int>(ports.size());
    }
    m_baudIndex = s.baudRate;
    m_deviceIndex = s.deviceBox;
    New();
}

// Returns to an empty image and the profile's settings. Device 0 has no EEPROM mode, so code mode
// is saved before the profile is loaded.
void CKelvasparApp::New()
{
    if (m_deviceIndex == 0) {
        m_profile.WriteInt("CodeRadio", 1);
    }
    // A running operation is still using the port, so it is closed only when idle; the progress
    // below is left alone for the same reason.
    if (!m_state.busy) {
        m_port.Close();
    }
    const CKelvasparSettings s = m_profile.Load();
    // A CodeRadio of 0 selects the EEPROM, 1 the code memory.
    m_eepromMode = m_deviceIndex != 0 && s.codeRadio == 0;
    m_buffer.Reset();
    m_title = kTitle;
    if (!m_state.busy) {
        m_state.progress = 0;
    }
    m_switches = s.switches;
    m_lockLevel = s.lockBitLevel;
    emit ViewChanged();
}

void CKelvasparApp::Open(const QString& path)
{
    if (path.isEmpty()) {
        return;
    }
    const QString message = m_buffer.Open(path, Profile(), m_eepromMode);
    if (!message.isEmpty()) {
        m_ui.MessageBox(message);
        // The buffer is already reset by now; New also brings back the plain title and the saved
        // settings and tells the view.
        New();
        return;
    }
    m_title = kTitle + " - " + path;
    emit ViewChanged();
}

void CKelvasparApp::SelectPort(int index, const QString& text)
{
    m_portIndex = index;
    m_portText = text;
    m_profile.WriteInt("ComPortBox", index);
    m_profile.WriteText("ComPortName", text);
}

void CKelvasparApp::SelectBaud(int index)
{
    m_baudIndex = index;
    m_profile.WriteInt("BaudRate", index);
}

void CKelvasparApp::SelectDevice(int index)
{
    // An index outside the device list is moved to its nearest end, so -1 selects device 0.
    m_deviceIndex = std::clamp(index, 0, kIspDeviceCount - 1);
    if (m_deviceIndex == 0) {
        m_eepromMode = false;
        m_profile.WriteInt("CodeRadio", 1);
    }
    m_profile.WriteInt("DeviceBox", m_deviceIndex);
    New();
}

// The mode must be in the profile before New runs, since New reads it back from there. Changing
// the mode thus also drops the loaded file.
void CKelvasparApp::SetMemoryMode(bool eeprom)
{
    m_eepromMode = eeprom;
    m_profile.WriteInt("CodeRadio", eeprom ? 0 : 1);
    New();
}

void CKelvasparApp::SelectCode()
{
    SetMemoryMode(false);
}

void CKelvasparApp::SelectEeprom()
{
    if (m_deviceIndex != 0) {
        SetMemoryMode(true);
    }
}

QByteArray CKelvasparApp::ShownBytes() const
{
    const CImageBuffer::CRange range = CImageBuffer::Shown(Profile(), m_eepromMode);
    return QByteArray(reinterpret_cast<const char*>(m_buffer.Image().data() + range.start),
                      range.length);
}

int CKelvasparApp::ShownBase() const
{
    return CImageBuffer::Shown(Profile(), m_eepromMode).start;
}

bool CKelvasparApp::OpenPort()
{
    if (m_port.IsOpen()) {
        return true;
    }
    const QStringList bauds = WriterLists::BaudRates();
    const int baud = bauds.value(m_baudIndex, QStringLiteral("57600")).toInt();
    QString error;
    const std::optional<QString> device =
        WriterLists::DevicePathForPort(m_target, m_portText, QLatin1String(Profile().name), &error);
    if (!device) {
        m_ui.MessageBox(kPortInitFailed);
        m_ui.MessageBox(error);
        return false;
    }
    m_port.SetPort(*device, baud, WriterLists::PortNumberOf(m_portText));
    if (!m_port.Open()) {
        WriterLists::ReportOpenFailure(m_ui, m_portText, *device, m_port.LastOpen());
        return false;
    }
    return true;
}

// The job holds a bare pointer to the image, so the caller must keep the shared_ptr alive until
// the operation ends. Operations without an image pass null.
CFlashJob CKelvasparApp::Job(const std::shared_ptr<ProgramImage>& image) const
{
    CFlashJob job;
    job.profile = &Profile();
    job.image = image.get();
    job.endAddress = m_buffer.EndAddress();
    job.eepromMode = m_eepromMode;
    job.lockLevel = m_lockLevel;
    job.switches = m_switches;
    return job;
}

// Common start of the buttons that work on the image. The checks run from cheap to costly, so the
// port is not opened for a request that is refused anyway.
bool CKelvasparApp::StartOperation(bool (FlashThread::*operation)(const CFlashJob&), bool needsFile)
{
    m_state.stopRequest = false;
    // A reply that arrives from now on belongs to the operation and must not be shown as the
    // answer to a user-defined command.
    m_operationName.clear();
    if (m_state.busy) {
        return false;
    }
    // The path tells whether a file was chosen: both loaders set it, and a failed load or New
    // clears it.
    if (needsFile && m_buffer.Path().isEmpty()) {
        m_ui.MessageBox(kSelectFile);
        return false;
    }
    if (!OpenPort()) {
        return false;
    }
    auto image = std::make_shared<ProgramImage>(m_buffer.Image());
    const CFlashJob job = Job(image);
    // Capturing image as well as job keeps the copy alive for as long as the worker holds the
    // function.
    return m_worker.Start([this, operation, job, image] { return (m_ops.*operation)(job); });
}

bool CKelvasparApp::Erase()
{
    return StartOperation(&FlashThread::Erase);
}

bool CKelvasparApp::BlankCheck()
{
    return StartOperation(&FlashThread::BlankCheck);
}

bool CKelvasparApp::Write()
{
    return StartOperation(&FlashThread::Write, true);
}

bool CKelvasparApp::Verify()
{
    return StartOperation(&FlashThread::Verify);
}

bool CKelvasparApp::Lock()
{
    return StartOperation(&FlashThread::Lock);
}

bool CKelvasparApp::Auto()
{
    return StartOperation(&FlashThread::Auto, true);
}

bool CKelvasparApp::SetDevice()
{
    m_state.stopRequest = false;
    if (m_state.busy || !OpenPort()) {
        return false;
    }
    const CFlashJob job = Job(nullptr);
    return m_worker.Start([this, job] { return m_ops.SetDevice(job); });
}

// Starts from a copy of the present image, so bytes that are not read keep their values when the
// result is taken over.
bool CKelvasparApp::Read()
{
    m_state.stopRequest = false;
    m_operationName.clear();
    if (m_state.busy || !OpenPort()) {
        return false;
    }
    auto image = std::make_shared<ProgramImage>(m_buffer.Image());
    const CFlashJob job = Job(image);
    return m_worker.Start([this, job] { return m_ops.Read(job); },
                          [this, image](bool) {
                              // Hands the result to this object's thread, as the buffer may be
                              // touched only there. The captured image lives until that call has
                              // run.
                              QMetaObject::invokeMethod(
                                  this, [this, image] { TakeReadImage(image); },
                                  Qt::QueuedConnection);
                          });
}

// Only the bytes in the shown range are replaced. The path and end address stay as they were, so
// after a Read with no file open, Write still asks for one.
void CKelvasparApp::TakeReadImage(const std::shared_ptr<ProgramImage>& image)
{
    // What was read, also the part before a failure or a stop; the rest keeps the file's bytes.
    const CImageBuffer::CRange range = CImageBuffer::Shown(Profile(), m_eepromMode);
    std::copy_n(image->begin() + range.start, range.length, m_buffer.Image().begin() + range.start);
    emit ViewChanged();
}

// Sets the flag and returns at once; the operation may go on for a while, and WaitIdle is the way
// to wait for its end.
void CKelvasparApp::Stop()
{
    m_state.stopRequest = true;
}

// The information rows are the device's defaults, not values read from the chip.
CKelvasparApp::CSettingPages CKelvasparApp::OpenSettings() const
{
    CSettingPages pages;
    pages.switches = m_switches;
    pages.lockLevel = m_profile.Load().lockBitLevel;
    pages.row0000 = WriterLists::InfoRow0000Default(Profile());
    pages.row0008 = WriterLists::InfoRow0008Default(Profile());
    return pages;
}

// The members serve the next job and the profile serves New, which reloads both values; with only
// the members set, New would undo the choice. A running operation keeps the values in its own job.
void CKelvasparApp::AcceptSettings(const CAutoSwitches& switches, int lockLevel)
{
    m_switches = switches;
    m_lockLevel = lockLevel;
    m_profile.WriteAutoConfig(switches, lockLevel);
}

bool CKelvasparApp::InfoBlockRead()
{
    m_operationName.clear();
    if (m_state.busy || !OpenPort()) {
        return false;
    }
    const CFlashJob job = Job(nullptr);
    return m_worker.Start([this, job] { return m_ops.ReadInfoBlock(job); },
                          [this](bool) { m_ui.MessageBox(QStringLiteral("read finish!")); });
}

bool CKelvasparApp::InfoBlockWrite(const QString& row0000, const QString& row0008)
{
    m_operationName.clear();
    if (m_state.busy || !OpenPort()) {
        return false;
    }
    const CFlashJob job = Job(nullptr);
    // The rows are captured by value, so the operation does not depend on the dialog's fields.
    return m_worker.Start(
        [this, job, row0000, row0008] { return m_ops.WriteInfoBlock(job, row0000, row0008); },
        [this](bool) { m_ui.MessageBox(QStringLiteral("write finish!")); });
}

// Any text but the mask command is sent as typed, and its reply is shown by OnReply, which also
// closes the port again.
void CKelvasparApp::UserDefineSend(const QString& text)
{
    if (!OpenPort()) {
        return;
    }
    if (text == WriterLists::kReadMask) {
        if (m_state.busy) {
            return;
        }
        const CFlashJob job = Job(nullptr);
        const QString path = QDir::current().filePath(QStringLiteral("mask.bin"));
        // The worker fills this shared vector, and m_mask takes a copy later on this object's
        // thread, so the two threads never use m_mask together.
        auto mask = std::make_shared<std::vector<std::uint8_t>>();
        m_worker.Start([this, job, path, mask] { return m_ops.ReadMask(job, path, *mask); },
                       [this, mask](bool) {
                           QMetaObject::invokeMethod(
                               this,
                               [this, mask] {
                                   m_mask = *mask;
                                   emit ViewChanged();
                               },
                               Qt::QueuedConnection);
                       });
        return;
    }
    // Marks the next reply as one to show to the user.
    m_operationName = kUserDefine;
    m_port.Send(text.toUtf8());
}

// Runs for each reply, but shows one only after a user-defined command. The name is cleared at the
// end, so one command shows one reply.
void CKelvasparApp::OnReply(const QByteArray& reply)
{
    emit ReplyNotified();
    if (m_operationName == kUserDefine) {
        m_ui.MessageBox(QString::fromLatin1(reply));
        // An operation started meanwhile still needs the port, so it is closed only when idle.
        if (!m_state.busy) {
            m_port.Close();
        }
    }
    m_operationName.clear();
}
