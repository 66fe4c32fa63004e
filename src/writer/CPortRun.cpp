#include "writer/CPortRun.h"

#include "hex/HexWriter.h"
#include "host/AtomicFile.h"
#include "isp/IspDeviceProfile.h"
#include "writer/CKelvasparApp.h"
#include "writer/CKelvasparConsole.h"
#include "writer/WriterLists.h"

QString StepName(EWriterStep step)
{
    // Indexed by the enum's value, so the names must stay in the order of EWriterStep.
    static const char* const kNames[] = {"erase", "blank", "write", "verify",
                                         "read",  "lock",  "auto"};
    return QString::fromLatin1(kNames[static_cast<int>(step)]);
}

QString StepLine(const QString& step, bool ok, long long bytes, double seconds)
{
    QString line = step + (ok ? QStringLiteral(" ok") : QStringLiteral(" failed"));
    // Size and rate appear only after a success that moved bytes, so an erase that counts none
    // reads "erase ok". The rate is cut, not rounded: 1000 bytes in 0.3 s give 3333 B/s. A time of
    // zero gives rate 0 instead of a division by zero.
    if (ok && bytes > 0) {
        const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
        line += QStringLiteral(", %1 bytes in %2 s (%3 B/s)")
                    .arg(bytes)
                    .arg(seconds, 0, 'f', 2)
                    .arg(static_cast<long long>(rate));
    }
    return line;
}

CPortRun::CPortRun(const CPortPlan& plan, const QString& port, const QString& devicePath,
                   const QString& prefix, CKelvasparConsole& console)
    : m_plan(plan),
      m_port(port),
      m_prefix(prefix),
      m_console(console),
      m_serial(m_ui),
      m_ops(m_serial, m_state, m_ui, CFlashTiming{false, plan.readPauseMs})
{
    m_ui.SetOutputSink({});
    m_ui.SetErrorSink([this](const QString& text) {
        m_console.Error(Prefixed(text.endsWith(u'\n') ? text.chopped(1) : text));
    });
    m_serial.SetPort(devicePath, plan.baud,
                     WriterLists::PortNumberOf(port));
}

CPortRun::~CPortRun()
{
    // The worker uses this object's members, so it must have ended before they are destroyed;
    // destroying a std::thread that is still joinable would also terminate the program.
    RequestStop();
    Join();
}

QString CPortRun::Prefixed(const QString& text) const
{
    return m_prefix.isEmpty() ? text : m_prefix + QStringLiteral(": ") + text;
}

void CPortRun::Start()
{
    m_thread = std::thread([this] { Run(); });
}

void CPortRun::Join()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CPortRun::RequestStop()
{
    // m_stop keeps Run from starting another step and makes the current one count as failed;
    // m_state.stopRequest passes the request to the operation in progress.
    m_stop = true;
    m_state.stopRequest = true;
}

CPortRun::CSnapshot CPortRun::Snapshot() const
{
    CSnapshot s;
    // Name and start time are copied under one lock, so the seconds belong to the step that is
    // named.
    std::lock_guard lock(m_stepMutex);
    s.step = m_stepName;
    s.progress = m_state.progress;
    s.bytes = m_state.bytesDone;
    s.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_stepStart).count();
    return s;
}

void CPortRun::Run()
{
    bool ok = CheckDevice();
    for (const EWriterStep step : m_plan.steps) {
        if (!ok) {
            break;
        }
        m_lastStep = StepName(step);
        ok = !m_stop && RunStep(step);
    }
    if (!ok && m_failure == EFlashFailure::None) {
        m_failure = EFlashFailure::Other;
    }
    m_endTime = QDateTime::currentDateTimeUtc();
    m_ok = ok;
    m_done = true;
}

bool CPortRun::OpenPort()
{
    if (m_serial.Open()) {
        return true;
    }
    m_failure = EFlashFailure::Port;
    WriterLists::ReportOpenFailure(m_ui, m_port, m_serial.Path(), m_serial.LastOpen());
    return false;
}

// A writer set to another device would program the chip with the wrong profile.
bool CPortRun::CheckDevice()
{
    m_lastStep = QStringLiteral("device");
    if (!OpenPort()) {
        return false;
    }
    m_state.failure = EFlashFailure::None;
    const int index = m_ops.QueryDevice();
    m_serial.Close();
    if (index < 0) {
        m_failure = m_state.failure == EFlashFailure::Port ? EFlashFailure::Port
                                                           : EFlashFailure::Other;
        return false;
    }
    if (index != m_plan.profile->index) {
        const QString set = index < kIspDeviceCount
                                ? QString::fromLatin1(IspDeviceProfile(index).name)
                                : QStringLiteral("device %1").arg(index);
        m_ui.MessageBox(QStringLiteral("the writer is set to %1, not %2")
                            .arg(set, QString::fromLatin1(m_plan.profile->name)));
        return false;
    }
    return true;
}

bool CPortRun::RunStep(EWriterStep step)
{
    {
        std::lock_guard lock(m_stepMutex);
        m_stepName = StepName(step);
        m_stepStart = std::chrono::steady_clock::now();
    }
    m_state.bytesDone = 0;
    m_state.progress = 0;
    bool ok = false;
    m_state.failure = EFlashFailure::None;
    if (OpenPort()) {
        CFlashJob job;
        job.profile = m_plan.profile;
        job.image = &m_plan.image.Image();
        job.endAddress = m_plan.image.EndAddress();
        job.eepromMode = m_plan.eeprom;
        job.lockLevel = m_plan.lockLevel;
        job.switches = m_plan.switches;
        ok = Perform(step, job) && !m_stop;
        m_serial.Close();
        if (!ok) {
            m_failure = m_state.failure;
        }
    }
    const CSnapshot done = Snapshot();
    m_console.Line(Prefixed(StepLine(done.step, ok, done.bytes, done.seconds)));
    {
        std::lock_guard lock(m_stepMutex);
        m_stepName.clear();
    }
    return ok;
}

bool CPortRun::Perform(EWriterStep step, const CFlashJob& job)
{
    switch (step) {
    case EWriterStep::Erase:
        return m_ops.Erase(job);
    case EWriterStep::Blank:
        return m_ops.BlankCheck(job);
    case EWriterStep::Write:
        return m_ops.Write(job);
    case EWriterStep::Verify:
        return m_ops.Verify(job);
    case EWriterStep::Read:
        // The file is written only after the read succeeded, from the image the job points to.
        return m_ops.Read(job) && SaveRead(*job.image);
    case EWriterStep::Lock:
        return m_ops.Lock(job);
    case EWriterStep::Auto:
        return m_ops.Auto(job);
    }
    return false;
}

// The memory of the mode as it was read: Intel HEX for a ".hex" name (erased blocks left out,
// as the normalised files are), else the raw bytes, which a write loads back as they are.
bool CPortRun::SaveRead(const ProgramImage& image)
{
    const auto [start, length] = CImageBuffer::RawRange(*m_plan.profile, m_plan.eeprom);
    QByteArray bytes;
    if (m_plan.readOut.endsWith(QStringLiteral(".hex"), Qt::CaseInsensitive)) {
        auto only = std::make_unique<ProgramImage>();
        ClearImage(*only);
        std::copy_n(image.begin() + start, length, only->begin() + start);
        bytes = FormatNormalisedHex(*only, start + length - 1);
    } else {
        bytes = QByteArray(reinterpret_cast<const char*>(image.data() + start), length);
    }
    QString error;
    if (!Host::WriteFileAtomically(m_plan.readOut, bytes, &error,
                                   Host::ENonRegularFile::WriteThrough)) {
        m_ui.MessageBox(QStringLiteral("cannot write %1: %2").arg(m_plan.readOut, error));
        return false;
    }
    return true;
}
