// The adapter's turn-taking: the requests' routes, their order, the answers and events, the
// waits for a refresh, and the debugger's status notices that report a stop.
#include "dap/CDapAdapter.h"

#include "dap/DapMessages.h"
#include "debug/CDebuggerState.h"
#include "ide/CBrisoltApp.h"
#include "link/CCommandSequencer.h"

#include <QJsonDocument>

#include <algorithm>

using DapMessages::Event;
using DapMessages::Response;

// Maps each request name to its handler and the states it is taken in. The tables are function
// statics, built at the first call, so the references and iterators Handle takes from them stay
// valid.
const std::map<QString, CDapAdapter::Route>& CDapAdapter::Routes()
{
    using S = State;
    // Left empty on purpose: Handle reads an empty list as "taken in any state".
    static const std::vector<State> kAny;
    static const std::vector<State> kInitialized = {S::Idle,    S::Building, S::Launched,
                                                    S::Running, S::Stopped,  S::Detaching,
                                                    S::Ended};
    // Includes the states of a session already under way, so a second launch or attach passes the
    // state check and is left to its handler.
    static const std::vector<State> kSession = {S::Idle,    S::Building, S::Launched,
                                                S::Running, S::Stopped};
    static const std::vector<State> kLaunched = {S::Launched, S::Running, S::Stopped};
    static const std::vector<State> kStopped = {S::Stopped};
    static const std::map<QString, Route> kRoutes = {
        {"initialize", {&CDapAdapter::Initialize, kAny}},
        {"launch", {&CDapAdapter::Launch, kSession}},
        {"attach", {&CDapAdapter::Attach, kSession}},
        {"configurationDone", {&CDapAdapter::ConfigurationDone, kLaunched}},
        {"disconnect", {&CDapAdapter::Disconnect, kAny}},
        {"terminate", {&CDapAdapter::Terminate, kLaunched}},
        {"setBreakpoints", {&CDapAdapter::SetBreakpoints, kLaunched}},
        {"setFunctionBreakpoints", {&CDapAdapter::SetFunctionBreakpoints, kLaunched}},
        {"setInstructionBreakpoints", {&CDapAdapter::SetInstructionBreakpoints, kLaunched}},
        {"dataBreakpointInfo", {&CDapAdapter::DataBreakpointInfo, kLaunched}},
        {"setDataBreakpoints", {&CDapAdapter::SetDataBreakpoints, kLaunched}},
        {"continue", {&CDapAdapter::ContinueRequest, kStopped}},
        {"pause", {&CDapAdapter::Pause, {S::Running}}},
        {"next", {&CDapAdapter::Next, kStopped}},
        {"stepIn", {&CDapAdapter::StepIn, kStopped}},
        {"stepOut", {&CDapAdapter::StepOut, kStopped}},
        {"threads", {&CDapAdapter::Threads, kInitialized}},
        {"stackTrace", {&CDapAdapter::StackTrace, kStopped}},
        {"scopes", {&CDapAdapter::Scopes, kStopped}},
        {"variables", {&CDapAdapter::Variables, kStopped}},
        {"setVariable", {&CDapAdapter::SetVariable, kStopped}},
        {"evaluate", {&CDapAdapter::Evaluate, kStopped}},
        {"readMemory", {&CDapAdapter::ReadMemory, kStopped}},
        {"writeMemory", {&CDapAdapter::WriteMemory, kStopped}},
        {"disassemble", {&CDapAdapter::Disassemble, kLaunched}},
    };
    return kRoutes;
}

// Why a request is not taken in a state it does not list.
QString CDapAdapter::RefusalIn(State state) const
{
    // The reason depends on the state alone, so its wording has to suit every request that state
    // refuses. In Stopped that is just "pause", hence "the target is not running"; in Running it
    // is the requests that need a stopped target, such as "continue".
    switch (state) {
    case State::Uninitialized:
        return QStringLiteral("\"initialize\" must come first");
    case State::Idle:
    case State::Building:
        return QStringLiteral("no program launched yet");
    case State::Launched:
        return QStringLiteral("the program has not been started (configurationDone)");
    case State::Running:
        return QStringLiteral("the target is running");
    case State::Stopped:
        return QStringLiteral("the target is not running");
    case State::Detaching:
        return QStringLiteral("the session is being detached");
    case State::Ended:
        break;
    }
    return QStringLiteral("the debug session has ended");
}

// Launched does not count: the program is ready there, but configurationDone has not started it.
bool CDapAdapter::SessionStarted() const
{
    return m_state == State::Running || m_state == State::Stopped || m_state == State::Detaching;
}

CDapAdapter::CDapAdapter(CBrisoltApp& app, Sender send) : m_app(app), m_send(std::move(send))
{
    // Queued, so OnRefreshEnded runs from the event loop and not in the middle of the views'
    // redraw.
    m_app.Views().SetRedraw([this] {
        QMetaObject::invokeMethod(
            this, [this] { OnRefreshEnded(); }, Qt::QueuedConnection);
    });
    m_app.Debugger().SetExtraBreakpoints([this] { return m_breakpoints.OwnAddresses(); });
}

CDapAdapter::~CDapAdapter()
{
    // The callback set in the constructor captures this, so it has to be gone before m_breakpoints
    // is destroyed.
    m_app.Debugger().SetExtraBreakpoints({});
    EndBuildWait();
}

void CDapAdapter::PostStatus(const QString& status)
{
    // Queued to the thread the adapter lives in, which lets other threads call this without
    // touching its state. The text is captured by value because the caller's string may be gone by
    // the time the call runs.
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
    // Without a readable message there is no sequence number or command to answer to, so 0 and
    // "unknown" stand in for them.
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
    // A missing "seq" has already become 0 above, so its type is tested here to tell it from a 0
    // that was sent.
    if (message.value("type").toString() != u"request" || command.isEmpty() ||
        !message.value("seq").isDouble()) {
        m_send(DapMessages::MalformedResponse(
            seq, command.isEmpty() ? QStringLiteral("unknown") : command,
            QStringLiteral("a request needs \"type\": \"request\", a \"seq\" number and a "
                           "\"command\"")));
        return;
    }
    if (command == u"disconnect" && m_state == State::Building) {
        Handle(message);  // the build it cancels holds every other request back
        return;
    }
    m_queue.push_back(message);
    Drain();
}

// Handles queued requests until none is left or one starts to wait. With A, B and C queued and A
// calling AfterRefresh, the loop ends after A; B and C stay in the queue until OnRefreshEnded
// calls Drain again.
void CDapAdapter::Drain()
{
    if (m_handling) {
        return;  // the outer turn takes it
    }
    m_handling = true;
    while (!m_waiting && !m_queue.empty()) {
        // Copied before pop_front destroys the element, and removed before the handler runs, so
        // that frames arriving during the handler find a consistent queue.
        const QJsonObject request = m_queue.front();
        m_queue.pop_front();
        Handle(request);
    }
    m_handling = false;
}

// Checks the name, then the state, then the form of the arguments, and answers a failure itself.
// Once the handler is called, the response is up to the handler.
void CDapAdapter::Handle(const QJsonObject& request)
{
    const QString command = request.value("command").toString();
    const auto route = Routes().find(command);
    if (route == Routes().end()) {
        Fail(request, QStringLiteral("unknown request \"%1\"").arg(command));
        return;
    }
    const std::vector<State>& states = route->second.states;
    if (!states.empty() && std::find(states.begin(), states.end(), m_state) == states.end()) {
        Fail(request, RefusalIn(m_state));
        return;
    }
    // Leaving "arguments" out is accepted, but a null or an array is refused, so handlers can read
    // it as an object without testing it.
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
        // Moved out and cleared before the call, so the callback runs once even if it leads back
        // into Finish. The explicit nullptr is needed because a moved-from std::function is not
        // guaranteed to be empty.
        auto finished = std::move(m_finished);
        m_finished = nullptr;
        finished();
    }
}

// Reads must be queued before this call, so that the ending command comes after them. There is
// room for one callback: a second call before the refresh has ended would replace the first, which
// m_waiting prevents between queued requests.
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
    // The callback is taken out and both members are reset before it runs, because it may call
    // AfterRefresh again for further reads. Resetting them afterwards would erase that new wait.
    // In such a chain m_waiting is true again when Drain is reached, and the later requests go on
    // waiting.
    auto then = std::move(m_afterRefresh);
    m_afterRefresh = nullptr;
    m_waiting = false;
    then();
    Drain();
}

// ---- the debugger's notices ----

void CDapAdapter::OnStatus(const QString& status)
{
    // Two situations care about status notices: a run in progress, and a disconnect that first
    // needs the target to stop. Notices in other states are dropped.
    const bool detachStop = m_state == State::Detaching && m_detachAwaitsStop;
    if (m_state != State::Running && !detachStop) {
        return;
    }
    // A pause asked for before the run was confirmed is carried out here. The flag is cleared
    // first so that Stop is called once; if CanStop() says no, the flag stays set for a later run
    // notice.
    if (status == CDebuggerState::kStatusRun && m_pauseWanted && m_app.Debugger().CanStop()) {
        m_pauseWanted = false;
        m_app.Debugger().Stop();
        return;
    }
    // From here on only a stop matters, and one that arrives while a refresh callback is pending
    // is passed over.
    if (status != CDebuggerState::kStatusStop || m_afterRefresh) {
        return;
    }
    // The target has stopped, so a pending pause is settled; left set, it would stop the next run
    // as soon as that was confirmed.
    m_pauseWanted = false;
    m_state = State::Stopped;  // until the stop's handling goes on, if it does
    if (detachStop) {
        // Back to Detaching with the wait cleared, so further notices fail the first test of this
        // method and LeaveTargetRunning is not called from here twice.
        m_state = State::Detaching;
        m_detachAwaitsStop = false;
        LeaveTargetRunning();  // stopped for the disconnect: no stop to report
        return;
    }
    // After the redraw the stop's refresh has already posted, so that it cannot be taken for
    // the end of a request's reads.
    QMetaObject::invokeMethod(
        this, [this] { OnTargetStopped(); }, Qt::QueuedConnection);
}
