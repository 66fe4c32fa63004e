#pragma once

#include "debug/CDebugViews.h"
#include "debug/CDebugger.h"
#include "debug/IDebugViews.h"
#include "debuginfo/CDebugInfo.h"
#include "support/link/LinkStack.h"
#include "support/link/LinkStandIns.h"
#include "support/link/SimulatorProcess.h"
#include "workspace/CWorkspace.h"

#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace DebugTest {

// The windows as the debugger sees them: which are shown (all by default) and what it asked of
// them. The queued reads of the watch and memory windows are the test's to give.
class CRecordingViews : public IDebugViews {
public:
    bool Shown(Window window) const override { return m_shown[window].load(); }
    void StoppedAt(int pc) override { Record(QStringLiteral("StoppedAt %1").arg(pc)); }
    void SessionStarting(const QString&, int) override
    {
        Record(QStringLiteral("SessionStarting"));
    }
    void QueueWatchReads() override
    {
        Record(QStringLiteral("QueueWatchReads"));
        if (m_watchReads) {
            m_watchReads();
        }
    }
    void QueueMemoryRefresh() override
    {
        Record(QStringLiteral("QueueMemoryRefresh"));
        if (m_memoryReads) {
            m_memoryReads();
        }
    }
    void RedrawAfterStop() override { Record(QStringLiteral("Redraw")); }
    QStringList Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void ShowAll(bool shown)
    {
        for (auto& s : m_shown) {
            s = shown;
        }
    }

    std::atomic<bool> m_shown[5] = {true, true, true, true, true};
    std::function<void()> m_watchReads;
    std::function<void()> m_memoryReads;

private:
    void Record(const QString& call)
    {
        std::lock_guard lock(m_mutex);
        m_calls << call;
    }
    mutable std::mutex m_mutex;
    QStringList m_calls;
};

// The debugger wired to the link, a workspace holding the session program and its debug
// information, as the application wires them, with the simulator started on demand.
// Create it on the thread that plays the user-interface thread.
class CDebugStack {
public:
    // The windows the debugger and the link work with: recording stand-ins, or the real models.
    enum class Windows { StandIns, Models };
    explicit CDebugStack(Windows windows = Windows::StandIns);
    // On the given serial device (which must outlive the stack) instead of the channel's own.
    CDebugStack(Windows windows, ISerialDevice& device);
    ~CDebugStack();

    // Builds the program (a fixture of tests/fixtures/debug/) into a new workspace "session" in
    // a temporary directory; empty on success, else why not.
    QString OpenSessionWorkspace(const QString& fixture = QStringLiteral("session.c"));
    // The 1-based line of the workspace's program that carries the marker.
    int Line(const QString& marker) const;
    // Starts rariro-sim and points the `COM` setting at it.
    bool StartSimulator(const QStringList& arguments = {});
    QString SourcePath() const { return m_dir.path() + QStringLiteral("/session.c"); }
    // The breakpoint at the line of session.c that carries the marker.
    void ToggleBreakpointAt(const QString& marker);
    // Waits until the target is stopped after a refresh (status "STOP", idle).
    bool WaitForStop(int timeoutMs = 10000);
    bool WaitForSessionEnd(int timeoutMs = 10000);
    // Runs a debugger command (Go, a step) and waits until it has printed and the target is
    // stopped again: from a stop the status reads "STOP" all along, so the wait for the new
    // stop starts once the command has shown in the DEBUG tab.
    bool RunToStop(const std::function<void()>& command, int timeoutMs = 20000);
    // A breakpoint at the marked line and Go, from a new session or a stop: true once the
    // target stopped there.
    bool StartAndStopAt(const QString& marker);
    // The link's worker has no command running or queued: the refreshes a stop started are over.
    bool Settled();
    // The watch's hex and decimal columns ("hex | decimal"), empty when it is not listed.
    QString WatchValue(const QString& expression);
    // The 1-based line of the last stop.
    int StopLine() const { return debugger.State().ExecutionLocation().lineIndex + 1; }
    QString DebugText() const { return link.ui.TabText(IUserInterface::TabDebug); }

private:
    CDebugStack(Windows windows, ISerialDevice* device);

public:
    QTemporaryDir m_dir;
    QString m_fixture = QStringLiteral("session.c");
    LinkTest::CSimulatorProcess simulator;
    std::unique_ptr<LinkTest::CLinkStack> m_link;
    LinkTest::CLinkStack& link;
    CWorkspace workspace{link.settings, link.ui};
    CDebugInfo info{link.ui};
    LinkTest::CStandIns windows;  // the link's windows (registers, memory, watches, ...)
    CRecordingViews views;
    CDebugger debugger{link.sequencer, link.link, link.settings,  workspace,
                       info,           link.ui,   link.buildState};
    CDebugViews models{info,
                       workspace.Project(),
                       link.sequencer,
                       link.link,
                       link.ui,
                       [this] { return workspace.IsOpen() && debugger.State().debugging; },
                       [this] { return debugger.State().Idle(); },
                       [this] { return debugger.State().programCounter.load(); }};
};

}  // namespace DebugTest
