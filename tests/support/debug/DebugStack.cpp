/*
 * Joins a debugger, its link and a simulator so that a test can issue commands and wait for their
 * effects. The constructor connects the parts, OpenSessionWorkspace supplies a compiled program,
 * and StartSimulator points the link at a running simulator. The link's worker runs beside the
 * calling thread, so each wait polls a condition while processing that thread's events. RunToStop
 * combines two such waits: first for new debug text, then for the stopped state.
 */
#include "support/debug/DebugStack.h"

#include "support/debug/SessionProgram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace DebugTest {

namespace {

// Runs the user-interface thread's events while waiting, so hand-overs complete.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // time-out of 0.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(200);
    }
    return true;
}

}  // namespace

CDebugStack::CDebugStack(Windows which) : CDebugStack(which, nullptr)
{}

CDebugStack::CDebugStack(Windows which, ISerialDevice& device) : CDebugStack(which, &device)
{}

CDebugStack::CDebugStack(Windows which, ISerialDevice* device)
    : m_link(device != nullptr ? std::make_unique<LinkTest::CLinkStack>(*device)
                               : std::make_unique<LinkTest::CLinkStack>()),
      link(*m_link)
{
    link.UseSessionSettings();
    LinkViews linkViews = which == Windows::Models ? models.Views() : windows.Views();
    // These three come from the real debug information and debugger in both modes; only the
    // remaining views depend on the choice of windows.
    linkViews.lines = &info.Lines();
    linkViews.session = &debugger;
    linkViews.programCounter = &debugger;
    link.sequencer.SetViews(linkViews);
    link.link.SetSessionHooks(&debugger);
    if (which == Windows::Models) {
        // The loop relies on the enumerators from Sfr to Memory being consecutive. The recording
        // views need no such step because they start out shown.
        for (int w = IDebugViews::Sfr; w <= IDebugViews::Memory; ++w) {
            models.SetShown(static_cast<IDebugViews::Window>(w), true);
        }
        debugger.SetViews(&models);
    } else {
        debugger.SetViews(&views);
    }
}

CDebugStack::~CDebugStack()
{
    // The worker calls the debugger: it ends before anything it talks to goes.
    link.sequencer.RequestStop();
    link.sequencer.WaitForWorker();
    link.link.SetSessionHooks(nullptr);
    link.log.SetEnabled(false);
    simulator.Stop();
}

int CDebugStack::Line(const QString& marker) const
{
    return SessionLine(marker, m_fixture);
}

QString CDebugStack::OpenSessionWorkspace(const QString& fixture)
{
    // Stored before anything can fail, because Line searches this fixture. SourcePath stays
    // session.c whatever the fixture is called.
    m_fixture = fixture;
    const QString directory = m_dir.path() + QLatin1Char('/');
    if (workspace.NewWorkspace(QStringLiteral("session"), directory, false) !=
        CWorkspace::CreateResult::Created) {
        return QStringLiteral("cannot create the workspace");
    }
    const QString error = BuildSessionProgram(directory, fixture);
    if (!error.isEmpty()) {
        return error;
    }
    workspace.AddFiles({SourcePath()});
    link.UseSessionSettings();  // a new workspace takes the default device and compiler
    models.SetDeviceOption(link.settings.m_Device);
    return {};
}

bool CDebugStack::StartSimulator(const QStringList& arguments)
{
    if (!simulator.Start(arguments)) {
        return false;
    }
    link.settings.m_COM = simulator.LinkPath();
    return true;
}

void CDebugStack::ToggleBreakpointAt(const QString& marker)
{
    debugger.ToggleBreakpoint(SourcePath(), Line(marker) - 1);
}

bool CDebugStack::RunToStop(const std::function<void()>& command, int timeoutMs)
{
    // The text is taken before the command, so output that appears while the command is being
    // issued still counts as a change. Each of the two waits gets the full time-out: 20000 ms can
    // add up to about 40 seconds.
    const QString before = DebugText();
    command();
    return WaitUntil([&] { return DebugText() != before; }, timeoutMs) && WaitForStop(timeoutMs);
}

bool CDebugStack::StartAndStopAt(const QString& marker)
{
    ToggleBreakpointAt(marker);
    return RunToStop([this] { debugger.GoKey(); }) && StopLine() == Line(marker);
}

bool CDebugStack::Settled()
{
    return WaitUntil(
        [&] {
            return link.sequencer.CurrentCommand().isEmpty() &&
                   link.sequencer.QueuedCommands().isEmpty();
        },
        20000);
}

QString CDebugStack::WatchValue(const QString& expression)
{
    CWatchModel& watches = models.Watches();
    for (int row = 1; row < watches.RowCount(); ++row) {
        if (watches.Cell(row, CWatchModel::ColumnName) == expression) {
            return watches.Cell(row, CWatchModel::ColumnHex) + " | " +
                   watches.Cell(row, CWatchModel::ColumnDecimal);
        }
    }
    return {};
}

bool CDebugStack::WaitForStop(int timeoutMs)
{
    return WaitUntil(
        [&] {
            return link.ui.DebugStatus() == CDebuggerState::kStatusStop && debugger.State().Idle();
        },
        timeoutMs);
}

bool CDebugStack::WaitForSessionEnd(int timeoutMs)
{
    return WaitUntil([&] { return !link.sequencer.WorkerRunning() && !debugger.State().debugging; },
                     timeoutMs);
}

}  // namespace DebugTest
