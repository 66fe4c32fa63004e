#pragma once

#include "dap/CDapBreakpoints.h"
#include "dap/CDapProgramWorkspace.h"
#include "dap/DapFraming.h"

#include <QJsonArray>
#include "debuginfo/ValueType.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class CBrisoltApp;
struct WatchItem;
class CWatchModel;
class QTimer;
class CDebugger;

// A debug adapter over Brisolt's debugger core: requests of one client are answered with the
// workspace, the build, the debugger and its views of one CBrisoltApp. Requests are handled one
// at a time in order of arrival; one that needs the target (values, memory, the return address)
// queues its reads on the sequencer and ends its turn when that refresh ends, later requests
// waiting meanwhile. A run (continue, the steps, the session start) answers at once and the
// `stopped` event follows when the debugger reports the stop. User-interface thread only; the
// status and title notices may be posted from any thread.
class CDapAdapter : public QObject {
public:
    using Sender = std::function<void(const QJsonObject& message)>;

    CDapAdapter(CBrisoltApp& app, Sender send);
    ~CDapAdapter() override;

    // A frame from the client (or why it was dropped).
    void OnFrame(const DapFraming::Frame& frame);
    // The debugger status pane and the title changed (any thread).
    void PostStatus(const QString& status);
    void PostTitle(const QString& title);
    // Runs once when the client has disconnected or its input ended.
    void SetFinished(std::function<void()> finished) { m_finished = std::move(finished); }

    // What a variables reference stands for beyond the four scopes.
    struct Node {
        enum Kind { Plain, Struct, PointerToStruct, Array };
        static Node Of(const QString& expression)
        {
            Node node;
            node.expression = expression;
            return node;
        }
        QString expression;
        Kind kind = Plain;
        QString tag;      // of structures and pointers to them
        int count = 0;    // of arrays
        QString element;  // of arrays: the element's type text
    };

    // Where the session is; every request names the states it is taken in.
    //   Uninitialized -initialize-> Idle -launch-> Building -> Launched (attach: straight)
    //   Launched -configurationDone-> Running <-> Stopped (continue, steps / a reported stop)
    //   Running or Stopped -disconnect that leaves the target running-> Detaching -> Ended
    //   any -terminate, a lost line, a failed start-> Ended
    enum class State { Uninitialized, Idle, Building, Launched, Running, Stopped, Detaching, Ended };

private:
    using Handler = void (CDapAdapter::*)(const QJsonObject& request);
    struct Route {
        Handler handler;
        std::vector<State> states;  // empty: any
    };
    static const std::map<QString, Route>& Routes();
    QString RefusalIn(State state) const;
    bool SessionStarted() const;

    void Drain();
    void Handle(const QJsonObject& request);
    void Reply(const QJsonObject& request, const QJsonObject& body = {});
    void Fail(const QJsonObject& request, const QString& message);
    void Emit(const QString& event, const QJsonObject& body = {});
    void Finish();

    // ---- session (DapSession.cpp) ----
    void Initialize(const QJsonObject& request);
    void Launch(const QJsonObject& request);
    void Attach(const QJsonObject& request);
    // Takes "workspace", "port" and "device" of launch and attach into the application;
    // false after a failure response.
    bool TakeSessionArguments(const QJsonObject& request, const QString& neither);
    bool TakeWorkspaceArguments(const QJsonObject& request);
    bool OpenProgram(const QJsonObject& request);
    bool TakeTargetArguments(const QJsonObject& request);
    void LaunchReady(const QJsonObject& request);
    void EndBuildWait();
    void OnLaunchBuildEnded(const QJsonObject& request, bool ok);
    void WarnOfUnsetHardware();
    void ConfigurationDone(const QJsonObject& request);
    bool StartSession(QString* error);
    void Disconnect(const QJsonObject& request);
    // disconnect without terminateDebuggee: the session ends with the target running on; a
    // running target is paused first, so that its run's breakpoints are removed.
    void Detach(const QJsonObject& request);
    void LeaveTargetRunning();
    void EndDisconnect(const QString& note);
    void Terminate(const QJsonObject& request);
    void OnTitle(const QString& title);

    // ---- run control and breakpoints (DapRunControl.cpp) ----
    // ---- breakpoints (DapBreakpoints.cpp) ----
    void SetBreakpoints(const QJsonObject& request);
    void SetFunctionBreakpoints(const QJsonObject& request);
    void SetInstructionBreakpoints(const QJsonObject& request);
    void DataBreakpointInfo(const QJsonObject& request);
    void SetDataBreakpoints(const QJsonObject& request);
    // The line table of the program as built, loaded when no session has loaded it yet.
    bool EnsureLineTable();
    // Takes condition, hitCondition and logMessage; false (with the reason) when one is bad.
    bool TakeOptions(const QJsonObject& given, DapBreakpoint& breakpoint, QString* why);
    QJsonObject Answer(const DapBreakpoint& breakpoint, const QString& refusal = {});
    QJsonObject SourceBreakpoint(const QString& path, const QJsonObject& given, bool allowed,
                                 const QString& refusal, std::vector<DapBreakpoint>& set);
    // Breakpoints changed while the target runs: a free run is stopped, given them, and
    // continued; a step takes them at its stop.
    void ApplyWhileRunning();

    // ---- the stops (DapStops.cpp) ----
    // A run of the target ended: report it, or go on where a condition, a hit count, a log
    // point or the application of changed breakpoints says so.
    void OnTargetStopped();
    void Decide(const std::vector<DapBreakpoint*>& hits);
    void ReportStop(const QString& reason, const QJsonArray& ids);
    void GoOn();
    void ContinueRequest(const QJsonObject& request);
    void Pause(const QJsonObject& request);
    void Next(const QJsonObject& request);
    void StepIn(const QJsonObject& request);
    void Step(const QJsonObject& request, bool allowed, void (CDebugger::*lineStep)());
    void StepOut(const QJsonObject& request);
    void Resume(const QString& reason);
    // Where the function the target stopped in was called from, when the stack shows it.
    struct CallSite {
        int call;           // the calling instruction
        int returnAddress;  // the one after it
    };
    void FindCaller(std::function<void(std::optional<CallSite>)> then);

    // ---- what the target holds (DapInspection.cpp) ----
    void Threads(const QJsonObject& request);
    void StackTrace(const QJsonObject& request);
    void Scopes(const QJsonObject& request);
    void Variables(const QJsonObject& request);
    void SetVariable(const QJsonObject& request);
    void SetRegister(const QJsonObject& request, const QString& name, const QString& value);
    void Evaluate(const QJsonObject& request);
    std::vector<Node> LocalNodes() const;
    std::vector<Node> GlobalNodes() const;
    std::vector<Node> ChildNodes(const Node& parent) const;
    static Node NodeOfType(const QString& expression, const ValueType& type);
    QString MemoryReferenceOf(const WatchItem& item) const;
    QJsonArray RegisterVariables() const;
    QJsonArray SfrVariables() const;
    // Reads the values of the expressions through the watch window's model and gives each as
    // a variable (name, value, children's reference); watches the model did not hold before are
    // removed again.
    // `read`, when given, sees the watch model while the nodes' watches are still in it.
    void ReadValues(const std::vector<Node>& nodes, std::function<void(QJsonArray)> then,
                    std::function<void(const CWatchModel&)> read = {});
    QJsonObject VariableOf(const Node& node, const QString& name);

    // ---- memory and code (DapMemory.cpp) ----
    void ReadMemory(const QJsonObject& request);
    void WriteMemory(const QJsonObject& request);
    void Disassemble(const QJsonObject& request);
    // Up to 512 bytes of internal ('I') or external ('X') RAM.
    void ReadTarget(char space, int address, int count, std::function<void(QByteArray)> then);
    void ReadTargetAll(char space, int address, int count, QByteArray done,
                       std::function<void(QByteArray)> then);

    // ---- turn-taking and the debugger's notices (CDapAdapter.cpp) ----
    // Queues the end of a refresh and runs `then` when it has ended; requests wait till then.
    void AfterRefresh(std::function<void()> then);
    void OnRefreshEnded();
    void OnStatus(const QString& status);

    CBrisoltApp& m_app;
    Sender m_send;
    std::function<void()> m_finished;

    std::deque<QJsonObject> m_queue;
    bool m_handling = false;
    bool m_waiting = false;  // a request's reads or the launch's build are under way
    std::function<void()> m_afterRefresh;

    State m_state = State::Uninitialized;
    bool m_pauseWanted = false;  // Running: stop the target as soon as its run is confirmed
    bool m_reapplyStop = false;  // Running: stopped to set changed breakpoints, then go on
    bool m_attached = false;     // the session attached to a running target
    bool m_endAsked = false;     // the client asked the session to end (terminate, disconnect)
    bool m_noDebug = false;      // launched to run without debugging
    // Detaching: the disconnect that waits for the session's end, and whether the target's stop
    // comes first.
    std::optional<QJsonObject> m_detaching;
    bool m_detachAwaitsStop = false;
    QTimer* m_detachGuard = nullptr;
    int m_buildListener = 0;  // Building: its completion notice
    std::optional<QJsonObject> m_buildingLaunch;  // Building: the launch that waits for it
    QString m_stopReason;
    CDapProgramWorkspace m_program;  // the stand-in of a program launched without a workspace

    CDapBreakpoints m_breakpoints;
    QStringList m_dataEntries;  // the workspace's hardware breakpoints this client set
    std::vector<Node> m_nodes;  // variables references from kFirstNode on, for this stop
};
