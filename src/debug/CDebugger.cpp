// The debug session: start, continue, stop, reset, end; the stops are DebuggerStops.cpp.
#include "debug/CDebugger.h"

#include "build/BuildState.h"
#include "debug/IDebugViews.h"
#include "debug/SessionCommands.h"
#include "debuginfo/CDebugInfo.h"
#include "debuginfo/SfrLists.h"
#include "devices/DeviceTable.h"
#include "host/Paths.h"
#include "link/CCommandSequencer.h"
#include "link/CTargetLink.h"
#include "link/CTrafficLog.h"
#include "link/NamedCommand.h"
#include "link/SessionSettings.h"
#include "seam/IUserInterface.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"

#include <QFileInfo>

CDebugger::CDebugger(CCommandSequencer& sequencer, CTargetLink& link, CSettingsStore& settings,
                     CWorkspace& workspace, CDebugInfo& info, IUserInterface& ui,
                     CBuildState& buildState)
    : m_sequencer(sequencer),
      m_link(link),
      m_settings(settings),
      m_workspace(workspace),
      m_info(info),
      m_ui(ui),
      m_buildState(buildState)
{}

QString CDebugger::HexImagePath() const
{
    if (m_state.emulationMode) {
        return m_emulationImage;
    }
    // Empty without a workspace, which HexImageExists() turns into false.
    return m_workspace.IsOpen() ? m_workspace.Main().HexPath() : QString();
}

bool CDebugger::RunsFromFlash() const
{
    return IsFlashOnly(m_settings.m_Device) || IsSmallPage(m_settings.m_Device);
}

bool CDebugger::HexImageExists() const
{
    const QString path = HexImagePath();
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// ---- enabling ----

bool CDebugger::CanGoKey() const
{
    const int build = m_buildState.Value();
    // The build state must equal one of these two values exactly, so any other state or
    // combination keeps Go disabled.
    return m_workspace.IsOpen() && m_state.Idle() && HexImageExists() &&
           (build == CBuildState::Idle || build == CBuildState::RunAfterBuild);
}

bool CDebugger::CanResetAndRun() const
{
    return m_workspace.IsOpen() && m_state.debugging && !m_state.busy;
}

bool CDebugger::CanStop() const
{
    return m_workspace.IsOpen() && m_state.running && m_state.debugging && !m_state.busy &&
           !IsFlashOnly(m_settings.m_Device);
}

bool CDebugger::CanStopDebugging() const
{
    return m_workspace.IsOpen() && m_state.debugging;
}

bool CDebugger::CanDownloadAndRun() const
{
    return !m_workspace.IsOpen() && !m_state.emulationMode;
}

// ---- the session ----

void CDebugger::GoKey()
{
    if (RunsFromFlash() && !m_state.debugging) {
        if (m_hooks.updateFlash) {
            m_hooks.updateFlash();
        }
        return;
    }
    Go();
}

void CDebugger::Go()
{
    if (!HexImageExists() || RunsFromFlash()) {
        // A refused start also drops the pending run after a build, so the request does not
        // linger. DownloadAndRun calls GoOrStart directly and so passes by these checks.
        m_buildState.Remove(CBuildState::RunAfterBuild);
        return;
    }
    GoOrStart();
}

void CDebugger::GoOrStart()
{
    m_sequencer.SetCurrentCommand(QString());
    RemoveExecuteMarks();
    if (m_state.debugging) {
        Print(QStringLiteral(">Continue\n"));
        Continue();
        return;
    }
    StartSession();
}

DebugProject CDebugger::SessionProject() const
{
    DebugProject project;
    project.compilerStyle = m_settings.m_CompilerStyle;
    if (m_state.emulationMode) {
        // Everything comes from the path of the image: C:/out/blink.v2.hex gives the directory
        // C:/out/, the file blink.v2.hex and the name blink.v2. The source list stays empty.
        project.directory = Host::WithTrailingSeparator(Host::DirectoryOf(m_emulationImage));
        project.hexFileName = Host::FileNameOf(m_emulationImage);
        project.name = QFileInfo(m_emulationImage).completeBaseName();
        return project;
    }
    const CProjectRecord& main = m_workspace.Main();
    project.directory = main.m_directory;
    project.name = main.m_name;
    project.hexFileName = main.m_hexFileName;
    project.sources = main.m_sources;
    return project;
}

void CDebugger::BeginSession()
{
    if (m_views != nullptr) {
        m_views->SessionStarting(m_settings.m_Device, m_settings.m_CompilerStyle);
    }
    m_ui.ClearDebug();
    CTrafficLog::DeleteFile();
    m_ui.SetDebugStatus(CDebuggerState::kStatusInit);

    // With no port the first command times out and the session ends there.
    m_link.OpenPortFromSettings();
    const DebugProject project = SessionProject();
    m_info.LoadDebugInfo(project);

    m_sequencer.ClearQueue();
    m_workspaceOpen = m_workspace.IsOpen();
    m_smallPage = IsSmallPage(m_settings.m_Device);
    m_detaching = false;
    m_leftRunning = false;
    m_sessionDirectory = project.directory;
    EndStep();
    LearnRegisterList(m_settings.m_Device);
    m_state.SetLastCommand(QString());
    m_state.debugging = true;
    m_ui.HandOver(IUserInterface::HandOverTitle, CDebuggerState::kTitleDebugging);
    m_state.busy = true;

    m_sequencer.UseSettings(SessionSettings::Take(m_settings, HexImagePath()));
}

// Where the step engine finds SP in the register list.
void CDebugger::LearnRegisterList(const QString& deviceOption)
{
    m_registerCount = 0;
    m_spEntry = -1;
    const CSfrDeviceRules rules = CSfrDeviceRules::ForDevice(deviceOption);
    if (!rules.KnowsNames()) {
        return;
    }
    const auto entries = rules.Entries();
    m_registerCount = static_cast<int>(entries.size());
    for (int e = 0; e < m_registerCount; ++e) {
        if (QLatin1StringView(entries[e].name) == QLatin1StringView("SP")) {
            m_spEntry = e;
        }
    }
}

// The queue order matters: the device's initial commands, then the breakpoints, then the run, so
// that the target does not start before its breakpoints are set.
void CDebugger::StartSession()
{
    BeginSession();
    for (const QString& command : SessionCommands::InitialCommands(m_settings.m_Device)) {
        m_sequencer.QueueCommand(command);
    }
    QueueBreakpoints(true);
    m_sequencer.QueueCommand(QStringLiteral("ResetAndRun"));
    m_sequencer.StartWorker();
}

bool CDebugger::AttachSession()
{
    // The stop's follow-ups ("pc") are queued only with a workspace open.
    if (m_state.debugging || m_state.emulationMode || !m_workspace.IsOpen() ||
        IsFlashOnly(m_settings.m_Device)) {
        return false;
    }
    BeginSession();
    // Setting breakpoints now would be in vain: the refresh of the stop clears them.
    m_sequencer.QueueCommand(QStringLiteral("Stop"));
    m_sequencer.StartWorker();
    return true;
}

bool CDebugger::DetachSession()
{
    if (!m_state.debugging || !m_state.Idle()) {
        return false;
    }
    // Set before Continue is dispatched, since OnTargetRunning, called on the worker, reads it to
    // decide whether the session ends on this run.
    m_detaching = true;
    m_state.busy = true;
    RemoveExecuteMarks();
    m_ui.SetDebugStatus(CDebuggerState::kStatusRun);
    // With the option off, QueueRefresh already queued the removal at the last stop, so there is
    // nothing left to remove here.
    if (m_state.dontClearBreakpoints) {
        QueueBreakpoints(false);  // the stop left them set
    }
    Dispatch(QStringLiteral("Continue"));
    return true;
}

void CDebugger::Continue()
{
    // "c" to a running target is refused by the emulator.
    if (m_state.running) {
        Print(kAlreadyRunning);
        return;
    }
    ContinueRun();
}

// Continue without its line in the DEBUG tab (Step Over runs this way too).
void CDebugger::ContinueRun()
{
    m_ui.SetDebugStatus(CDebuggerState::kStatusRun);
    m_state.busy = true;
    // Each refresh after a stop clears the breakpoints unless the option keeps them, so they are
    // set again before the run in the first case and are still in place in the second.
    if (!m_state.dontClearBreakpoints) {
        QueueBreakpoints(true);
    }
    Dispatch(QStringLiteral("Continue"));
}

// Only asks for the end. The debugging flag and the title are reset in OnPortClosed, when the
// session has really ended.
void CDebugger::EndSession()
{
    if (m_state.debugging) {
        if (m_state.running) {
            // The worker ends on whatever the emulator answers.
            Dispatch(QStringLiteral("Quit"));
        } else {
            m_sequencer.RequestStop();
        }
    }
    m_state.SetLastCommand(QString());
    RemoveExecuteMarks();
}

void CDebugger::ResetAndRun()
{
    // A running target refuses every command but Stop: it is stopped first, and the breakpoints
    // its run set are removed (the stop is followed by the reset, not by "pc").
    if (m_stepActive) {
        Print(kStepUnderWay);
        return;
    }
    const bool running = m_state.running;
    m_ui.SetDebugStatus(CDebuggerState::kStatusReset);
    RemoveExecuteMarks();
    if (running) {
        m_sequencer.QueueCommand(QStringLiteral("Stop"));
        for (const QString& command : m_sequencer.TakeAfterStopCommands()) {
            m_sequencer.QueueCommand(command);
        }
        if (!m_state.dontClearBreakpoints) {
            QueueBreakpoints(false);
        }
    }
    m_sequencer.UseSettings(SessionSettings::Take(m_settings, HexImagePath()));
    for (const QString& command : SessionCommands::ResetAndRunSetup(m_settings.m_Device)) {
        m_sequencer.QueueCommand(command);
    }
    QueueBreakpoints(true);
    Dispatch(QStringLiteral("ResetAndRun"));
}

void CDebugger::Stop()
{
    m_state.busy = true;
    if (m_stepActive) {
        // Seen by the step at its next stop or read; a target that runs is stopped as well.
        m_stepStopWanted = true;
        m_state.SetLastCommand(CDebuggerState::kStepiStop);
        if (m_stepHalted) {
            return;
        }
        Dispatch(QStringLiteral("Stop"));
        return;
    }
    const QString last = m_state.LastCommand();
    if (m_smallPage && (last == CDebuggerState::kNext || last == CDebuggerState::kStep)) {
        // Stepping by single steps: the next stop ends it.
        m_state.SetLastCommand(CDebuggerState::kStepiStop);
        return;
    }
    Dispatch(QStringLiteral("Stop"));
}

void CDebugger::DownloadAndRun(const QString& hexPath)
{
    m_emulationImage = hexPath;
    // Must be set before GoOrStart, because HexImagePath and SessionProject choose the image by
    // this flag.
    m_state.emulationMode = true;
    GoOrStart();
}

void CDebugger::EmulationStop()
{
    EndSession();
    m_state.emulationMode = false;
}

bool CDebugger::ConfirmStopDebugger()
{
    if (!m_state.debugging) {
        return true;
    }
    if (!m_ui.AskYesNo(kAskStopDebugger)) {
        return false;
    }
    EndSession();
    return true;
}

// ---- the link's hooks ----

void CDebugger::OnTargetRunning()
{
    m_state.busy = false;
    m_state.running = true;
    m_ui.SetDebugStatus(CDebuggerState::kStatusRun);
    // A Stop that went out while the step was still setting up this run (it found the target
    // halted) stopped nothing: the run it wants ended is this one.
    if (m_stepActive && m_stepStopWanted &&
        !m_sequencer.QueuedCommands().contains(CommandName::kStop.toString())) {
        Dispatch(CommandName::kStop.toString());
    }
    if (m_detaching) {
        // The worker ends without Quit: the emulator goes on running the target.
        m_leftRunning = true;
        m_sequencer.RequestStop();
    }
}

// A refused run or step leaves the target where it was: the debugger must not wait for a stop
// that cannot come. "E03" to a run says the target runs already.
void CDebugger::OnCommandRefused(const QString& command, const QString& error)
{
    const bool run = command == u"Continue" || command == u"ResetAndRun";
    if (run && error == u"E03") {
        OnTargetRunning();
        return;
    }
    if (!run && command != u"Stepi" && !command.startsWith(u"StepFrame") &&
        !command.startsWith(u"StepStack")) {
        return;
    }
    if (m_stepActive) {
        EndStep();
    }
    // What this run set in the emulator comes out again.
    for (const QString& clear : m_sequencer.TakeAfterStopCommands()) {
        m_sequencer.QueueCommand(clear);
    }
    m_uiThread.Run([this] {
        if (!m_state.dontClearBreakpoints) {
            QueueBreakpoints(false);
        }
    });
    m_state.SetLastCommand(QString());
    m_state.busy = false;
    m_state.running = false;
    m_ui.SetDebugStatus(CDebuggerState::kStatusStop);
}

void CDebugger::ShowExecuteLine()
{
    const CDebuggerState::Location at = m_state.ExecutionLocation();
    if (m_hooks.showExecuteLine) {
        m_hooks.showExecuteLine(ExecuteLinePath(at.file), at.lineIndex);
    }
}

// Answers the last command queued by QueueRefresh. Until then the session counts as busy, so
// commands that need it idle stay disabled while the windows are being read.
void CDebugger::OnProcessingEnding()
{
    m_state.SetLastCommand(QString());
    m_state.running = false;
    m_state.busy = false;
    m_ui.SetDebugStatus(CDebuggerState::kStatusStop);
    if (m_views != nullptr) {
        m_views->RedrawAfterStop();
    }
}

void CDebugger::OnPortClosed()
{
    m_detaching = false;
    RemoveExecuteMarks();
    m_state.busy = false;
    m_state.running = false;
    m_state.debugging = false;
    EndStep();
    m_ui.HandOver(IUserInterface::HandOverTitle, CDebuggerState::kTitle);
}

// ---- helpers ----

QString CDebugger::ExecuteLinePath(const QString& file) const
{
    if (file.isEmpty() || QFileInfo(file).isAbsolute()) {
        return file;
    }
    // Plain joining, so the directory has to end with a separator: C:/proj/ and main.c give
    // C:/proj/main.c. Absolute and empty paths are returned unchanged above.
    return m_sessionDirectory + file;
}

void CDebugger::QueueBreakpoints(bool set)
{
    // Emulation mode has no workspace, and so no breakpoints.
    if (!m_workspace.IsOpen() || m_withoutBreakpoints) {
        return;
    }
    for (const QString& command : SessionCommands::BreakpointCommands(
             m_workspace.Project(), m_workspace.HwBreakpoints(), set)) {
        m_sequencer.QueueCommand(command);
    }
    if (m_extraBreakpoints) {
        for (const int address : m_extraBreakpoints()) {
            m_sequencer.QueueCommand(SessionCommands::AddressBreakpoint(address, set));
        }
    }
}

void CDebugger::RemoveExecuteMarks()
{
    // Calling an empty std::function throws, hence the test. The hook goes through m_uiThread
    // because OnPortClosed may call this from another thread.
    if (m_hooks.removeExecuteMarks) {
        m_uiThread.Run(m_hooks.removeExecuteMarks);
    }
}

// The command joins the queue behind those already waiting, which is how ContinueRun gets its
// breakpoints set ahead of Continue.
void CDebugger::Dispatch(const QString& command)
{
    m_sequencer.QueueCommand(command);
    m_sequencer.DispatchNext();
}

void CDebugger::Print(const QString& text)
{
    m_ui.AppendDebug(text);
}
