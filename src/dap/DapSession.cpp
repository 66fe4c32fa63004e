// The session: launch and attach with their arguments, the build before a launch, the start at
// configurationDone, terminate, disconnect and the end of the session.
#include "dap/CDapAdapter.h"

#include "debug/CDebuggerState.h"
#include "debug/CHardwareConfiguration.h"
#include "devices/DeviceTable.h"
#include "ide/CBrisoltApp.h"
#include "link/CPortTarget.h"

#include <QFileInfo>
#include <QTimer>

void CDapAdapter::Initialize(const QJsonObject& request)
{
    if (m_state != State::Uninitialized) {
        Fail(request, QStringLiteral("already initialized"));
        return;
    }
    m_state = State::Idle;
    Reply(request, QJsonObject{
                       {"supportsConfigurationDoneRequest", true},
                       {"supportsSetVariable", true},
                       {"supportsTerminateRequest", true},
                       {"supportTerminateDebuggee", true},
                       {"supportsReadMemoryRequest", true},
                       {"supportsWriteMemoryRequest", true},
                       {"supportsDisassembleRequest", true},
                       {"supportsSteppingGranularity", true},
                       {"supportsInstructionBreakpoints", true},
                       {"supportsEvaluateForHovers", true},
                       {"supportsFunctionBreakpoints", true},
                       {"supportsConditionalBreakpoints", true},
                       {"supportsHitConditionalBreakpoints", true},
                       {"supportsLogPoints", true},
                       {"supportsDataBreakpoints", true},
                       {"supportsStepBack", false},
                       {"supportsRestartRequest", false},
                   });
}

bool CDapAdapter::TakeWorkspaceArguments(const QJsonObject& request)
{
    const QString workspace = request.value("arguments").toObject().value("workspace").toString();
    if (!QFileInfo(workspace).isFile() ||
        !m_app.Workspace().OpenFromCommandLine(QFileInfo(workspace).absoluteFilePath())) {
        Fail(request, QStringLiteral("cannot open the workspace ") + workspace);
        return false;
    }
    return true;
}

bool CDapAdapter::OpenProgram(const QJsonObject& request)
{
    const QJsonObject arguments = request.value("arguments").toObject();
    const QString error =
        m_program.Open(m_app.Workspace(), m_app.Settings(), arguments.value("program").toString(),
                       arguments.value("debugInfo").toString());
    if (!error.isEmpty()) {
        Fail(request, error);
        return false;
    }
    for (const QString& name : m_program.Refused()) {
        Emit("output", {{"category", "important"},
                        {"output", QStringLiteral("The debug information names the source \"%1\", "
                                                  "which is no plain file name: it is not used.\n")
                                       .arg(name)}});
    }
    return true;
}

bool CDapAdapter::TakeTargetArguments(const QJsonObject& request)
{
    // All three are checked before any is taken: a refused request leaves them as they were.
    const QJsonObject arguments = request.value("arguments").toObject();
    CSettingsStore& settings = m_app.Settings();
    const QString baud = arguments.value("baud").toVariant().toString();
    if (arguments.contains("baud") && !CHardwareConfiguration::kBaudRates.contains(baud)) {
        Fail(request, QStringLiteral("\"baud\" must be one of ") +
                          CHardwareConfiguration::kBaudRates.join(QStringLiteral(", ")));
        return false;
    }
    const QString device =
        arguments.contains("device") ? arguments.value("device").toString() : settings.m_Device;
    if (device.isEmpty()) {
        Fail(request, QStringLiteral("give \"device\", the device option such as \"-G DO80Z520\""));
        return false;
    }
    // Without a port a launch runs on a simulator of the adapter's own; an attach meets a
    // program already running, on the port the settings name.
    if (arguments.contains("port")) {
        settings.m_COM = arguments.value("port").toString();
    } else if (request.value("command").toString() == u"launch") {
        settings.m_COM = CPortTarget::kSimulator;
    }
    if (arguments.contains("baud")) {
        settings.m_BAUDRATE = baud;
    }
    settings.m_Device = device;
    return true;
}

// The program of a launch or an attach: a workspace, or a HEX file with its debug information;
// then the port and the device. False once the failure is answered.
bool CDapAdapter::TakeSessionArguments(const QJsonObject& request, const QString& neither)
{
    if (m_state != State::Idle) {
        Fail(request, QStringLiteral("a program is already launched"));
        return false;
    }
    const QJsonObject arguments = request.value("arguments").toObject();
    const bool workspace = !arguments.value("workspace").toString().isEmpty();
    if (workspace == !arguments.value("program").toString().isEmpty()) {
        Fail(request, neither);
        return false;
    }
    const bool opened = workspace ? TakeWorkspaceArguments(request) : OpenProgram(request);
    return opened && TakeTargetArguments(request);
}

void CDapAdapter::Launch(const QJsonObject& request)
{
    if (!TakeSessionArguments(request,
                              QStringLiteral("give either \"workspace\" (a .tvp file) or "
                                             "\"program\" (a HEX file) with \"debugInfo\""))) {
        return;
    }
    WarnOfUnsetHardware();
    const QJsonObject arguments = request.value("arguments").toObject();
    const QString workspace = arguments.value("workspace").toString();
    // Without debugging the program runs from its start with no breakpoint and no stop.
    m_noDebug = arguments.value("noDebug").toBool(false);
    m_pauseWanted = !m_noDebug && arguments.value("stopOnEntry").toBool(false);
    m_app.Debugger().RunWithoutBreakpoints(m_noDebug);
    if (!arguments.value("build").toBool(false) || workspace.isEmpty()) {
        LaunchReady(request);
        return;
    }
    if (!m_app.Build().CanBuild()) {
        Fail(request, QStringLiteral("the project cannot be built now"));
        return;
    }
    m_state = State::Building;
    m_buildingLaunch = request;
    m_waiting = true;
    // The notice comes on the build's worker (or at once, for a build with nothing to do); the
    // launch goes on on this thread.
    m_buildListener = m_app.Build().AddBuildEndedListener([this, request](std::optional<bool> ok) {
        QMetaObject::invokeMethod(
            this, [this, request, ok] { OnLaunchBuildEnded(request, ok.value_or(false)); },
            Qt::QueuedConnection);
    });
    m_app.Build().Build();
}

void CDapAdapter::OnLaunchBuildEnded(const QJsonObject& request, bool ok)
{
    if (m_state != State::Building) {
        return;  // the disconnect cancelled the launch meanwhile
    }
    EndBuildWait();
    m_buildingLaunch.reset();
    m_state = State::Idle;
    if (!ok) {
        Fail(request, QStringLiteral("the build failed (see the BUILD output)"));
    } else {
        LaunchReady(request);
    }
    Drain();
}

// A launch sets the emulator up from the hardware configuration; where its keys were saved
// empty the emulator gets no clock and takes ROM, RAM, clock and reset from the target board, and the
// program seems to run wild. Devices that skip that set-up need none.
void CDapAdapter::WarnOfUnsetHardware()
{
    const CSettingsStore& settings = m_app.Settings();
    if (IsFlashOnly(settings.m_Device) || IsSmallPage(settings.m_Device)) {
        return;
    }
    const QStringList unset = CHardwareConfiguration::UnsetKeys(settings);
    if (unset.isEmpty()) {
        return;
    }
    Emit("output",
         {{"category", "important"},
          {"output", QStringLiteral("The hardware configuration is not set: %1 has no %2. The "
                                    "emulator gets no clock and takes ROM, RAM, clock and reset "
                                    "from the target board where unset; set them once in Brisolt "
                                    "under Hardware > Hardware Configuration.\n")
                         .arg(settings.OptionIniPath(), unset.join(QStringLiteral(", ")))}});
}

// The target runs the workspace's program already: it is neither built, downloaded nor reset,
// only stopped when the session starts (at configurationDone).
void CDapAdapter::Attach(const QJsonObject& request)
{
    if (request.value("arguments").toObject().value("build").toBool(false)) {
        Fail(request, QStringLiteral("attach does not build: a new build would no longer match "
                                     "the program the target runs"));
        return;
    }
    if (!TakeSessionArguments(request,
                              QStringLiteral("attach needs \"workspace\", the .tvp file of the "
                                             "program the target runs, or \"program\", its HEX "
                                             "file"))) {
        return;
    }
    m_attached = true;
    LaunchReady(request);
}

void CDapAdapter::EndBuildWait()
{
    if (m_buildListener != 0) {
        m_app.Build().RemoveBuildEndedListener(m_buildListener);
        m_buildListener = 0;
    }
    m_waiting = false;
}

void CDapAdapter::LaunchReady(const QJsonObject& request)
{
    m_state = State::Launched;
    Reply(request);
    // The session starts at configurationDone, which is taken only once this is answered.
    Emit(QStringLiteral("initialized"));
}

void CDapAdapter::ConfigurationDone(const QJsonObject& request)
{
    if (m_state != State::Launched) {
        Fail(request, QStringLiteral("configurationDone was already sent"));
        return;
    }
    QString error;
    if (!StartSession(&error)) {
        Fail(request, error);
        Emit(QStringLiteral("terminated"));
        m_state = State::Ended;
        return;
    }
    Reply(request);
}

bool CDapAdapter::StartSession(QString* error)
{
    CDebugger& debugger = m_app.Debugger();
    // Each stop reads what the scopes show: the SFRs (with the stack pointer), the register bank
    // and the watches. The memory and disassembly windows read nothing: requests ask for those.
    m_app.Views().SetShown(IDebugViews::Sfr, true);
    m_app.Views().SetShown(IDebugViews::Registers, true);
    m_app.Views().SetShown(IDebugViews::Watch, true);
    m_state = State::Running;
    m_stopReason = m_pauseWanted ? QStringLiteral("entry") : QStringLiteral("breakpoint");
    if (m_attached) {
        m_stopReason = QStringLiteral("pause");
        if (!debugger.AttachSession()) {
            *error = QStringLiteral("cannot attach: the device runs from flash and cannot be "
                                    "stopped");
            return false;
        }
    } else {
        debugger.Go();
    }
    if (!debugger.State().debugging) {
        *error = QStringLiteral("the debug session did not start: no HEX file, or a device that "
                                "runs from flash");
        return false;
    }
    Emit("process", {{"name", m_program.ToClient(m_app.Debugger().HexImagePath())},
                     {"isLocalProcess", false},
                     {"startMethod", m_attached ? "attach" : "launch"}});
    Emit("thread", {{"reason", "started"}, {"threadId", 1}});
    return true;
}

void CDapAdapter::Terminate(const QJsonObject& request)
{
    m_endAsked = true;
    Reply(request);
    if (m_app.Debugger().State().debugging) {
        m_app.Debugger().EndSession();
    } else if (m_state != State::Ended) {
        m_state = State::Ended;
        Emit(QStringLiteral("terminated"));
    }
}

void CDapAdapter::Disconnect(const QJsonObject& request)
{
    m_endAsked = true;
    // Like every adapter: a launched program ends with the session, an attached one runs on.
    const bool terminate =
        request.value("arguments").toObject().value("terminateDebuggee").toBool(!m_attached);
    if (!terminate && m_app.Debugger().State().debugging && m_state != State::Ended) {
        Detach(request);
        return;
    }
    if (m_state == State::Building) {
        // The build would only delay the end: its tools are stopped.
        EndBuildWait();
        m_app.Build().Cancel();
        Emit("output", {{"category", "console"},
                        {"output", QStringLiteral("The build was cancelled.\n")}});
        Fail(*m_buildingLaunch, QStringLiteral("the launch was cancelled by the disconnect"));
        m_buildingLaunch.reset();
    }
    m_state = State::Ended;
    m_app.RequestExit();
    m_queue.clear();
    Reply(request);
    Finish();
}

void CDapAdapter::Detach(const QJsonObject& request)
{
    const bool running = m_state == State::Running;
    m_state = State::Detaching;
    m_detaching = request;
    m_waiting = true;  // nothing after the disconnect is handled
    m_queue.clear();
    // The emulator confirms a run at once; without that the session ends with the target stopped.
    m_detachGuard = new QTimer(this);
    m_detachGuard->setSingleShot(true);
    connect(m_detachGuard, &QTimer::timeout, this, [this] {
        EndDisconnect(QStringLiteral("the target did not go on running: the session ends with "
                                     "the target stopped\n"));
    });
    m_detachGuard->start(15000);
    if (!running) {
        LeaveTargetRunning();
        return;
    }
    m_detachAwaitsStop = true;
    m_stopReason = QStringLiteral("pause");
    if (m_app.Debugger().CanStop()) {
        m_app.Debugger().Stop();
    } else {
        m_pauseWanted = true;  // once the run is confirmed
    }
}

void CDapAdapter::LeaveTargetRunning()
{
    if (!m_app.Debugger().DetachSession()) {
        EndDisconnect(QStringLiteral("the target could not be continued: the session ends with "
                                     "the target stopped\n"));
    }
    // Otherwise the end of the session (the title) completes the disconnect.
}

void CDapAdapter::EndDisconnect(const QString& note)
{
    if (!m_detaching) {
        return;
    }
    const QJsonObject request = *m_detaching;
    m_detaching.reset();
    if (m_detachGuard != nullptr) {
        m_detachGuard->stop();
        m_detachGuard->deleteLater();
        m_detachGuard = nullptr;
    }
    Emit("output", {{"category", "console"}, {"output", note}});
    m_state = State::Ended;
    m_app.RequestExit();
    Reply(request);
    Finish();
}

void CDapAdapter::OnTitle(const QString& title)
{
    if (title == CDebuggerState::kTitle && m_detaching) {
        EndDisconnect(m_app.Debugger().LeftTargetRunning()
                          ? QStringLiteral("the target runs on without the debugger\n")
                          : QStringLiteral("the session ended with the target stopped\n"));
        return;
    }
    if (title != CDebuggerState::kTitle || !SessionStarted()) {
        return;
    }
    // The session ended: by terminate, a lost line, or the target leaving its code.
    m_state = State::Ended;
    if (!m_endAsked) {
        // Nobody asked for the end: the line was lost or closed, or the target left its code.
        Emit("output", {{"category", "stderr"},
                        {"output", QStringLiteral("The debug session ended without a request: "
                                                  "see the DEBUG output above for the cause\n")}});
    }
    if (!m_attached) {
        // An attached program was never ours to end; a launched one ends with code 1 when the
        // session broke off.
        Emit("exited", {{"exitCode", m_endAsked ? 0 : 1}});
    }
    Emit(QStringLiteral("terminated"));
}
