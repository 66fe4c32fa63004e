// The adapter's turn-taking: the requests' routes, their order, the answers and events, the
// waits for a refresh, and the debugger's status notices that report a stop.
#include "dap/CDapAdapter.h"

#include "dap/DapMessages.h"
#include "debug/CDebuggerState.h"
#include "ide/CBrisoltApp.h"
#include "link/CCommandSequencer.h"

#include <QFileInfo>
#include <QJsonDocument>

using DapMessages::Event;
using DapMessages::Response;

// Maps each request to its handler and to the session state it needs. The needs are bits that
// build on each other: S is 1 | 2 | 4 = 7, so a stepping request also carries the bits for
// initialized and launched, and Handle can name the first condition that is missing. A new request
// needs only a line here and a handler.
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

// The redraw notice is queued and not handled in place, so OnRefreshEnded runs from the event loop
// after the code that triggered the redraw has returned.
CDapAdapter::CDapAdapter(CBrisoltApp& app, Sender send) : m_app(app), m_send(std::move(send))
{
    m_app.Views().SetRedraw([this] {
        QMetaObject::invokeMethod(
            this, [this] { OnRefreshEnded(); }, Qt::QueuedConnection);
    });
}

// The text is captured by value and handled in the adapter's own thread, which is what lets other
// threads call this. Notices posted by one thread keep their order.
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
    // Without a readable message there is no sequence number to answer to, so 0 and "unknown"
    // stand in.
    if (!frame.error.isEmpty()) {
        m_send(DapMessages::MalformedResponse(0, QStringLiteral("unknown"),
                                              QStringLiteral("unreadable frame: ") +
                                                  QString::fromUtf8(frame.error)));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(frame.body, &error);
    // Covers both a body that fails to parse and valid JSON of another kind, such as an array.
    if (!document.isObject()) {
        m_send(DapMessages::MalformedResponse(0, QStringLiteral("unknown"),
                                              QStringLiteral("the message is no JSON object: ") +
                                                  error.errorString()));
        return;
    }
    const QJsonObject message = document.object();
    const int seq = message.value("seq").toInt(0);
    const QString command = message.value("command").toString();
    // toInt gives 0 for a missing seq, so isDouble is what tells a missing number from a real 0.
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

// Handles queued requests until the queue is empty or one of them has to wait for the target. If a
// handler leads back here, the inner call returns at once and the loop already running picks up
// the new request, which keeps the order of arrival.
void CDapAdapter::Drain()
{
    if (m_handling) {
        return;  // the outer turn takes it
    }
    m_handling = true;
    // m_waiting is read anew on each round, because the handler just called may have set it
    // through AfterRefresh. OnRefreshEnded then resumes the queue.
    while (!m_waiting && !m_queue.empty()) {
        const QJsonObject request = m_queue.front();
        m_queue.pop_front();
        Handle(request);
    }
    m_handling = false;
}

// Checks run from the general to the particular, so the client hears of the earliest step it left
// out: "next" before "initialize" fails on the initialization and not on the target's state. A
// refused request is answered here and never reaches its handler.
void CDapAdapter::Handle(const QJsonObject& request)
{
    const QString command = request.value("command").toString();
    const auto route = Routes().find(command);
    if (route == Routes().end()) {
        Fail(request, QStringLiteral("unknown request \"%1\"").arg(command));
        return;
    }
    const int needs = route->second.needs;
    // After the end, a client can still disconnect and ask for the threads.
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
    // The callback is moved out and the member cleared before the call, so a second Finish, even
    // one from inside the callback, does nothing.
    if (m_finished) {
        auto finished = std::move(m_finished);
        m_finished = nullptr;
        finished();
    }
}

// There is room for one continuation only. Holding back the queue through m_waiting keeps a later
// request from replacing it. The ending command is queued behind the reads the handler has already
// queued.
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
    // Both the slot and the flag are released before the continuation runs, so it may call
    // AfterRefresh again for a second round of reads. In that case Drain finds m_waiting set and
    // leaves the queue alone.
    auto then = std::move(m_afterRefresh);
    m_afterRefresh = nullptr;
    m_waiting = false;
    then();
    Drain();
}

// ---- the debugger's notices ----

void CDapAdapter::OnStatus(const QString& status)
{
    if (!m_sessionStarted) {
        return;
    }
    // A pause can be asked for before the run is confirmed; it is carried out here. When CanStop
    // says no, the wish is kept for a later run notice.
    if (status == CDebuggerState::kStatusRun && m_pauseWanted && m_app.Debugger().CanStop()) {
        m_pauseWanted = false;
        m_app.Debugger().Stop();
        return;
    }
    // A stop counts only if a run was under way, so a repeated notice is not reported twice. Stop
    // notices that arrive while a request's reads are pending are passed over as well.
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
            // Variables references hold for one stop only, so the old ones are dropped before the
            // client learns of the new stop.
            m_nodes.clear();
            Emit(QStringLiteral("stopped"), StoppedBody());
            Drain();
        },
        Qt::QueuedConnection);
}

// Starts from the reason noted for the run and refines it only when that is "breakpoint". An
// instruction breakpoint at the program counter wins over a line breakpoint; if neither is known
// at this place, the stop is reported as "pause". Other reasons pass unchanged.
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
