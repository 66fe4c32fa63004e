// The adapter's turn-taking, the session's life and the events.
#include "dap/CDapAdapter.h"

#include "dap/DapMessages.h"
#include "debug/CDebuggerState.h"
#include "debug/CHardwareConfiguration.h"
#include "devices/DeviceTable.h"
#include "ide/CBrisoltApp.h"
#include "link/CCommandSequencer.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QTimer>

using DapMessages::Event;
using DapMessages::Response;

const std::map<QString, CDapAdapter::Route>& CDapAdapter::Routes()
{
    constexpr int I = Initialized;
    constexpr int L = Initialized | Launched;
    constexpr int S = Initialized | Launched | Stopped;
    static const std::map<QString, Route> kRoutes = {
        {"initialize", {&CDapAdapter::Initialize, None}},
        {"launch", {&CDapAdapter::Launch, I}},
        {"attach", {&CDapAdapter::Attach, I}},
        {"configurationDone", {&CDapAdapter::ConfigurationDone, L}},
        {"disconnect", {&CDapAdapter::Disconnect, None}},
        {"terminate", {&CDapAdapter::Terminate, L}},
        {"setBreakpoints", {&CDapAdapter::SetBreakpoints, L}},
        {"setInstructionBreakpoints", {&CDapAdapter::SetInstructionBreakpoints, L}},
        {"continue", {&CDapAdapter::ContinueRequest, S}},
        {"pause", {&CDapAdapter::Pause, L}},
        {"next", {&CDapAdapter::Next, S}},
        {"stepIn", {&CDapAdapter::StepIn, S}},
        {"stepOut", {&CDapAdapter::StepOut, S}},
        {"threads", {&CDapAdapter::Threads, I}},
        {"stackTrace", {&CDapAdapter::StackTrace, S}},
        {"scopes", {&CDapAdapter::Scopes, S}},
        {"variables", {&CDapAdapter::Variables, S}},
        {"setVariable", {&CDapAdapter::SetVariable, S}},
        {"evaluate", {&CDapAdapter::Evaluate, S}},
        {"readMemory", {&CDapAdapter::ReadMemory, S}},
        {"writeMemory", {&CDapAdapter::WriteMemory, S}},
        {"disassemble", {&CDapAdapter::Disassemble, L}},
    };
    return kRoutes;
}

CDapAdapter::CDapAdapter(CBrisoltApp& app, Sender send) : m_app(app), m_send(std::move(send))
{
    m_app.Views().SetRedraw([this] {
        QMetaObject::invokeMethod(
            this, [this] { OnRefreshEnded(); }, Qt::QueuedConnection);
    });
}

void CDapAdapter::PostStatus(const QString& status)
{
    QMetaObject::invokeMethod(
        this, [this, status] { OnStatus(status); }, Qt::QueuedConnection);
}

void CDapAdapter::PostTitle(const QString& title)
{
    QMetaObject::invokeMethod(
        this, [this, title] { OnTitle(title); }, Qt::QueuedConnection);
}

// ---- turn-taking ----

void CDapAdapter::OnFrame(const DapFraming::Frame& frame)
{
    if (!frame.error.isEmpty()) {
        m_send(DapMessages::MalformedResponse(0, QStringLiteral("unknown"),
                                              QStringLiteral("unreadable frame: ") +
                                                  QString::fromUtf8(frame.error)));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(frame.body, &error);
    if (!document.isObject()) {
        m_send(DapMessages::MalformedResponse(0, QStringLiteral("unknown"),
                                              QStringLiteral("the message is no JSON object: ") +
                                                  error.errorString()));
        return;
    }
    const QJsonObject message = document.object();
    const int seq = message.value("seq").toInt(0);
    const QString command = message.value("command").toString();
    if (message.value("type").toString() != u"request" || command.isEmpty() ||
        !message.value("seq").isDouble()) {
        m_send(DapMessages::MalformedResponse(
            seq, command.isEmpty() ? QStringLiteral("unknown") : command,
            QStringLiteral("a request needs \"type\": \"request\", a \"seq\" number and a "
                           "\"command\"")));
        return;
    }
    m_queue.push_back(message);
    Drain();
}

void CDapAdapter::Drain()
{
    if (m_handling) {
        return;  // the outer turn takes it
    }
    m_handling = true;
    while (!m_waiting && !m_queue.empty()) {
        const QJsonObject request = m_queue.front();
        m_queue.pop_front();
        Handle(request);
    }
    m_handling = false;
}

void CDapAdapter::Handle(const QJsonObject& request)
{
    const QString command = request.value("command").toString();
    const auto route = Routes().find(command);
    if (route == Routes().end()) {
        Fail(request, QStringLiteral("unknown request \"%1\"").arg(command));
        return;
    }
    const int needs = route->second.needs;
    if (m_ended && command != u"disconnect" && command != u"threads") {
        Fail(request, QStringLiteral("the debug session has ended"));
        return;
    }
    if ((needs & Initialized) && !m_initialized) {
        Fail(request, QStringLiteral("\"initialize\" must come first"));
        return;
    }
    if ((needs & Launched) && !m_launched) {
        Fail(request, QStringLiteral("no program launched yet"));
        return;
    }
    if ((needs & Stopped) && (!m_sessionStarted || m_running)) {
        Fail(request, m_sessionStarted ? QStringLiteral("the target is running")
                                       : QStringLiteral("the program has not been started "
                                                        "(configurationDone)"));
        return;
    }
    if (request.contains("arguments") && !request.value("arguments").isObject()) {
        Fail(request, QStringLiteral("\"arguments\" must be an object"));
        return;
    }
    (this->*route->second.handler)(request);
}

void CDapAdapter::Reply(const QJsonObject& request, const QJsonObject& body)
{
    m_send(Response(request, true, body));
}

void CDapAdapter::Fail(const QJsonObject& request, const QString& message)
{
    m_send(Response(request, false, {}, message));
}

void CDapAdapter::Emit(const QString& event, const QJsonObject& body)
{
    m_send(Event(event, body));
}

void CDapAdapter::Finish()
{
    if (m_finished) {
        auto finished = std::move(m_finished);
        m_finished = nullptr;
        finished();
    }
}

void CDapAdapter::AfterRefresh(std::function<void()> then)
{
    m_waiting = true;
    m_afterRefresh = std::move(then);
    m_app.Sequencer().QueueCommand(QStringLiteral("ProcessingEnding"));
    m_app.Sequencer().DispatchNext();
}

void CDapAdapter::OnRefreshEnded()
{
    if (!m_afterRefresh) {
        return;  // the refresh of a stop
    }
    auto then = std::move(m_afterRefresh);
    m_afterRefresh = nullptr;
    m_waiting = false;
    then();
    Drain();
}

// ---- the session ----

void CDapAdapter::Initialize(const QJsonObject& request)
{
    if (m_initialized) {
        Fail(request, QStringLiteral("already initialized"));
        return;
    }
    m_initialized = true;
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
                       {"supportsFunctionBreakpoints", false},
                       {"supportsConditionalBreakpoints", false},
                       {"supportsHitConditionalBreakpoints", false},
                       {"supportsStepBack", false},
                       {"supportsRestartRequest", false},
                       {"supportsDataBreakpoints", false},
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
    return true;
}

bool CDapAdapter::TakeTargetArguments(const QJsonObject& request)
{
    const QJsonObject arguments = request.value("arguments").toObject();
    CSettingsStore& settings = m_app.Settings();
    if (arguments.contains("port")) {
        settings.m_COM = arguments.value("port").toString();
    }
    if (arguments.contains("baud")) {
        const QString baud = QString::number(arguments.value("baud").toInt(-1));
        if (!CHardwareConfiguration::kBaudRates.contains(baud)) {
            Fail(request, QStringLiteral("\"baud\" must be one of ") +
                              CHardwareConfiguration::kBaudRates.join(QStringLiteral(", ")));
            return false;
        }
        settings.m_BAUDRATE = baud;
    }
    if (arguments.contains("device")) {
        settings.m_Device = arguments.value("device").toString();
    }
    if (settings.m_Device.isEmpty()) {
        Fail(request, QStringLiteral("give \"device\", the device option such as \"-G DO80Z520\""));
        return false;
    }
    return true;
}

// The program of a launch or an attach: a workspace, or a HEX file with its debug information;
// then the port and the device. False once the failure is answered.
bool CDapAdapter::TakeSessionArguments(const QJsonObject& request, const QString& neither)
{
    if (m_launched) {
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
    m_pauseWanted = arguments.value("stopOnEntry").toBool(false);
    if (!arguments.value("build").toBool(false) || workspace.isEmpty()) {
        LaunchReady(request);
        return;
    }
    if (!m_app.Build().CanBuild()) {
        Fail(request, QStringLiteral("the project cannot be built now"));
        return;
    }
    m_app.Build().Build();
    m_waiting = true;
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll, request] {
        if (m_app.Build().IsRunning() || m_app.Build().FollowUpPending()) {
            return;
        }
        poll->deleteLater();
        m_waiting = false;
        if (!m_app.Build().LastBuildResult().value_or(false)) {
            Fail(request, QStringLiteral("the build failed (see the BUILD output)"));
        } else {
            LaunchReady(request);
        }
        Drain();
    });
    poll->start(20);
}

// A launch sets the emulator up from the hardware configuration; where it was never saved the
// emulator gets no clock and takes ROM, RAM, clock and reset from the target board, and the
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

void CDapAdapter::LaunchReady(const QJsonObject& request)
{
    m_launched = true;
    Reply(request);
    Emit(QStringLiteral("initialized"));
    if (m_configured) {
        QString error;
        if (!StartSession(&error)) {
            Emit("output", {{"category", "important"}, {"output", error + u'\n'}});
            Emit(QStringLiteral("terminated"));
            m_ended = true;
        }
    }
}

void CDapAdapter::ConfigurationDone(const QJsonObject& request)
{
    if (m_configured) {
        Fail(request, QStringLiteral("configurationDone was already sent"));
        return;
    }
    m_configured = true;
    QString error;
    if (!StartSession(&error)) {
        Fail(request, error);
        Emit(QStringLiteral("terminated"));
        m_ended = true;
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
    m_running = true;
    m_stopReason = m_pauseWanted ? QStringLiteral("entry") : QStringLiteral("breakpoint");
    if (m_attached) {
        m_stopReason = QStringLiteral("pause");
        if (!debugger.AttachSession()) {
            m_running = false;
            *error = QStringLiteral("cannot attach: the device runs from flash and cannot be "
                                    "stopped");
            return false;
        }
    } else {
        debugger.Go();
    }
    if (!debugger.State().debugging) {
        m_running = false;
        *error = QStringLiteral("the debug session did not start: no HEX file, or a device that "
                                "runs from flash");
        return false;
    }
    m_sessionStarted = true;
    Emit("process", {{"name", m_program.ToClient(m_app.Debugger().HexImagePath())},
                     {"isLocalProcess", false},
                     {"startMethod", m_attached ? "attach" : "launch"}});
    Emit("thread", {{"reason", "started"}, {"threadId", 1}});
    return true;
}

void CDapAdapter::Terminate(const QJsonObject& request)
{
    Reply(request);
    if (m_app.Debugger().State().debugging) {
        m_app.Debugger().EndSession();
    } else if (!m_ended) {
        m_ended = true;
        Emit(QStringLiteral("terminated"));
    }
}

void CDapAdapter::Disconnect(const QJsonObject& request)
{
    // Like every adapter: a launched program ends with the session, an attached one runs on.
    const bool terminate =
        request.value("arguments").toObject().value("terminateDebuggee").toBool(!m_attached);
    if (!terminate && m_app.Debugger().State().debugging && !m_ended) {
        Detach(request);
        return;
    }
    m_ended = true;
    m_app.RequestExit();
    m_queue.clear();
    Reply(request);
    Finish();
}

void CDapAdapter::Detach(const QJsonObject& request)
{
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
    if (!m_running) {
        LeaveTargetRunning();
        return;
    }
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
    m_ended = true;
    m_app.RequestExit();
    Reply(request);
    Finish();
}

void CDapAdapter::OnStatus(const QString& status)
{
    if (!m_sessionStarted) {
        return;
    }
    if (status == CDebuggerState::kStatusRun && m_pauseWanted && m_app.Debugger().CanStop()) {
        m_pauseWanted = false;
        m_app.Debugger().Stop();
        return;
    }
    if (status != CDebuggerState::kStatusStop || !m_running || m_afterRefresh) {
        return;
    }
    m_running = false;
    m_pauseWanted = false;
    if (m_detaching) {
        LeaveTargetRunning();  // stopped for the disconnect: no stop to report
        return;
    }
    // After the redraw the stop's refresh has already posted, so that it cannot be taken for
    // the end of a request's reads.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_nodes.clear();
            Emit(QStringLiteral("stopped"), StoppedBody());
            Drain();
        },
        Qt::QueuedConnection);
}

QJsonObject CDapAdapter::StoppedBody()
{
    const CDebuggerState::Location at = m_app.Debugger().State().ExecutionLocation();
    QString reason = m_stopReason;
    QJsonObject body{{"threadId", 1}, {"allThreadsStopped", true}};
    const auto instruction = m_instructionBreakpoints.find(at.programCounter);
    if (reason == u"breakpoint" && instruction != m_instructionBreakpoints.end()) {
        reason = QStringLiteral("instruction breakpoint");
        body.insert("hitBreakpointIds", QJsonArray{instruction->second});
    } else if (reason == u"breakpoint") {
        const QString path = QFileInfo(at.directory + at.file).absoluteFilePath();
        const auto file = m_breakpointIds.find(path);
        const auto line = file != m_breakpointIds.end() ? file->second.find(at.lineIndex + 1)
                                                        : std::map<int, int>::iterator();
        if (file != m_breakpointIds.end() && line != file->second.end()) {
            body.insert("hitBreakpointIds", QJsonArray{line->second});
        } else {
            reason = QStringLiteral("pause");
        }
    }
    body.insert("reason", reason);
    body.insert("description",
                QStringLiteral("stopped at %1").arg(DapMessages::Address(at.programCounter)));
    return body;
}

void CDapAdapter::OnTitle(const QString& title)
{
    if (title == CDebuggerState::kTitle && m_detaching) {
        EndDisconnect(m_app.Debugger().LeftTargetRunning()
                          ? QStringLiteral("the target runs on without the debugger\n")
                          : QStringLiteral("the session ended with the target stopped\n"));
        return;
    }
    if (title != CDebuggerState::kTitle || !m_sessionStarted || m_ended) {
        return;
    }
    // The session ended: by terminate, a lost line, or the target leaving its code.
    m_sessionStarted = false;
    m_running = false;
    m_ended = true;
    if (!m_attached) {
        Emit("exited", {{"exitCode", 0}});  // an attached program was never ours to end
    }
    Emit(QStringLiteral("terminated"));
}
