// Brisolt's composition root: the subsystems, their wiring and the start and end of the program.
#include "ide/CBrisoltApp.h"

#include "seam/CUserInterfaceCore.h"

#include "devices/DeviceTable.h"
#include "host/NumberText.h"
#include "link/CCommandSequencer.h"
#include "seam/CUserInterfaceCore.h"
#include "seam/IUserInterface.h"

#include <QFileInfo>

#include <map>

// Builds the subsystems, joins them by pointers and callbacks, and answers the macro engine by
// forwarding its requests to the subsystem concerned. Callbacks capture the application and look
// up the debugger, views or macro engine when they run, so they can be made before those objects
// exist. The hooks are wired here with an empty shell side, and again once the shell supplies its
// own. Build hooks that start a program or a flash update are posted to the user-interface thread.
// Destruction follows a fixed order: sequencer, flash update, build, macro engine.
CBrisoltApp::CBrisoltApp(IUserInterface& ui)
    : m_ui(ui),
      m_sequencer(std::make_unique<CCommandSequencer>(m_link, m_channel, m_protocol, m_log, m_ui,
                                                      m_buildState))
{
    m_debugger = std::make_unique<CDebugger>(*m_sequencer, m_link, m_settings, m_workspace, m_info,
                                             m_ui, m_buildState);
    m_views = std::make_unique<CDebugViews>(
        m_info, m_workspace.Project(), *m_sequencer, m_link, m_ui,
        [this] { return m_workspace.IsOpen() && m_debugger->State().debugging; },
        [this] { return m_debugger->State().Idle(); },
        [this] { return m_debugger->State().programCounter.load(); });
    m_info.SetReader(kStyleClassic, &m_stabs);
    m_info.SetReader(kStyleKeil, &m_keil);
    m_views->SetSymbolSource(kStyleClassic, &m_stabs);
    m_views->Symbols().SetSource(kStyleKeil, &m_keil);
    m_views->Symbols().SetKeilTypes(&m_keil);
    m_stabs.SetStackPointer([this] { return m_views->Registers().Sfr().StackPointer(); });
    // The debugger and the views need the sequencer in their constructors, so it is built first
    // and gets its pointers back here. The debugger fills two of the roles itself, session and
    // program counter.
    LinkViews views = m_views->Views();
    views.session = m_debugger.get();
    views.programCounter = m_debugger.get();
    m_sequencer->SetViews(views);
    m_link.SetSessionHooks(m_debugger.get());
    m_debugger->SetViews(m_views.get());
    m_macro = std::make_unique<CMacroEngine>(static_cast<IMacroHost&>(*this), m_ui);
    // The outcome is ignored here because it reaches the macro engine through the buildResult
    // hook; this listener only says that the build is over, on the user-interface thread.
    m_build.AddBuildEndedListener([this](std::optional<bool>) {
        m_uiThread.Post([this] { m_macro->OnBuildEnded(); });
    });
    WireHooks();
    RegisterCommands();
}

CBrisoltApp::~CBrisoltApp()
{
    // The sequencer's worker calls the debugger and the windows: it ends first.
    m_sequencer->RequestStop();
    m_sequencer->WaitForWorker();
    m_sequencer.reset();
    // The link is a plain member and outlives the debugger, so it must not keep the raw pointer it
    // was given in the constructor.
    m_link.SetSessionHooks(nullptr);
    // The update reports through OnFlashUpdateResult, which uses the macro engine, so it has to
    // end before that engine is destroyed.
    m_flash.Wait();
    // The build's worker reports to the macro engine and the debugger: it ends before them.
    m_build.Shutdown();
    m_macro.reset();
}

void CBrisoltApp::SetShellHooks(ShellHooks hooks)
{
    m_hooks = std::move(hooks);
    // The subsystems hold functions taken from the earlier m_hooks; without a second wiring the
    // new ones would not reach them.
    WireHooks();
}

// Fills each hook structure from scratch and hands it over whole, which is why it can run more
// than once. Entries taken straight from m_hooks stay empty until the shell has set them.
void CBrisoltApp::WireHooks()
{
    // Calls from workers reach the command map on the user-interface thread. They are posted,
    // never waited for: the user-interface thread may itself be waiting for that worker.
    const auto onUi = [this](std::function<void()> work) {
        // Calling onUi posts nothing yet: it returns a function that posts the work each time a
        // subsystem calls it.
        return [this, work = std::move(work)] { m_uiThread.Post(work); };
    };

    WorkspaceHooks workspace;
    // The views are cleared and the line pane reset even without a shell; only the shell's own
    // part is optional.
    workspace.resetMainWindow = [this] {
        m_views->Clear();
        m_ui.SetLinePane(CUserInterfaceCore::kLinePaneIdle);
        if (m_hooks.resetMainWindow) {
            m_hooks.resetMainWindow();
        }
    };
    workspace.debugSessionActive = [this] { return m_debugger->State().debugging.load(); };
    // The wait keeps the caller from going on to close or replace the workspace while the
    // sequencer's worker is still busy with the session.
    workspace.endDebugSession = [this] {
        m_debugger->EndSession();
        m_sequencer->WaitForWorker();
    };
    workspace.closeAllDocuments = m_hooks.closeAllDocuments;
    workspace.openDocument = m_hooks.openDocument;
    workspace.clearBreakpointMarks = m_hooks.breakpointMarksChanged;
    workspace.fileViewChanged = m_hooks.fileViewChanged;
    m_workspace.SetHooks(workspace);

    BuildHooks build;
    build.debugSessionActive = [this] { return m_debugger->State().debugging.load(); };
    build.stopDebugger = [this] { m_debugger->EndSession(); };
    build.saveModifiedDocuments = m_hooks.saveModifiedDocuments;
    // Execute tests the command's enabled state when the posted call runs, not when the build
    // asked for it, so a command disabled by then does nothing.
    build.startProgram = onUi([this] { m_commands.Execute(CommandId::GoKey); });
    build.startFlashUpdate = onUi([this] { UpdateFlash(); });
    // The macro engine takes its result codes from any thread.
    build.buildResult = [this](bool ok) {
        m_macro->SetResult(ok ? CMacroEngine::kBuildOk : CMacroEngine::kBuildError);
    };
    build.openAtLine = m_hooks.openAtLine;
    m_build.SetHooks(build);

    DebuggerHooks debugger;
    debugger.removeExecuteMarks = m_hooks.removeExecuteMarks;
    debugger.showExecuteLine = m_hooks.showExecuteLine;
    debugger.breakpointMarksChanged = m_hooks.breakpointMarksChanged;
    debugger.updateFlash = [this] { UpdateFlash(); };
    m_debugger->SetHooks(debugger);
}

void CBrisoltApp::Start(const QStringList& arguments, const QString& systemDirectory)
{
    m_settings.LoadAtStartup(systemDirectory);
    m_debugger->State().emulationMode = false;
    m_debugger->State().dontClearBreakpoints = false;
    m_log.SetEnabled(false);
    m_ui.SetDebugStatus(CDebuggerState::kStatusExit);
    m_ui.HandOver(IUserInterface::HandOverTitle, CDebuggerState::kTitle);
    for (const QString& argument : arguments) {
        // Each argument is offered as a workspace first and opened as a document only when that
        // fails. One that is neither is passed over silently, as is a document when the shell has
        // set no openDocument hook.
        if (m_workspace.OpenFromCommandLine(argument)) {
            m_ui.SetDebugStatus(CDebuggerState::kStatusExit);
        } else if (QFileInfo(argument).isFile() && m_hooks.openDocument) {
            m_hooks.openDocument(QFileInfo(argument).absoluteFilePath());
        }
    }
}

bool CBrisoltApp::RequestExit()
{
    // The question comes first, so a refusal leaves the debug session untouched.
    if (!ConfirmExit()) {
        return false;
    }
    EndSessionForExit();
    return true;
}

bool CBrisoltApp::ConfirmExit()
{
    // The user is asked only while a build runs; otherwise the answer is true at once.
    return !m_build.IsRunning() || m_ui.AskYesNo(kChildRunning);
}

void CBrisoltApp::EndSessionForExit()
{
    if (m_debugger->State().debugging) {
        m_debugger->EndSession();
        m_sequencer->WaitForWorker();
    }
}

QString CBrisoltApp::TargetPaneText() const
{
    return CPortTarget::IsSimulator(m_settings.m_COM) ? QStringLiteral("Simulated target")
                                                      : m_settings.m_COM;
}

QString CBrisoltApp::TargetPaneToolTip()
{
    // There are three answers: a real port, a simulator already serving, whose own note is shown,
    // and a simulator port whose simulator has not been started yet.
    if (!CPortTarget::IsSimulator(m_settings.m_COM)) {
        return QStringLiteral("The emulator's port");
    }
    return m_link.Target().Simulated()
               ? m_link.Target().SimulatedTargetNote()
               : QStringLiteral("A simulated Rariro52 is started for the session");
}

bool CBrisoltApp::HexExists() const
{
    return m_workspace.IsOpen() && QFileInfo(m_workspace.Main().HexPath()).isFile();
}

bool CBrisoltApp::UpdateFlashDevice() const
{
    return IsFlashOnly(m_settings.m_Device) || IsSmallPage(m_settings.m_Device);
}

void CBrisoltApp::UpdateFlash()
{
    // A call without a workspace or during a running update is dropped, and the macro engine's
    // result stays as it was.
    if (!m_workspace.IsOpen() || m_flash.Running()) {
        return;
    }
    const QString com = m_settings.m_COM;
    const std::optional<QString> device = m_link.DevicePathFromSettings();
    // No update starts without a device path, so OnFlashUpdateResult will not be called; the
    // failure is given to the macro engine here instead.
    if (!device) {
        m_macro->SetResult(CFlashUpdate::kResultFailed);
        return;
    }
    if (m_link.Target().Simulated()) {
        m_ui.AppendBuild(m_link.Target().SimulatedTargetNote() + QStringLiteral("\r\n"));
    }
    m_ispPort.SetPort(*device, NumberText::ParseDecimal(m_settings.m_BAUDRATE),
                      CSettingsStore::PortNumberOf(com));
    // Opened here so that a port that cannot be opened is named; the update's status query
    // then times out as before.
    if (!m_ispPort.Open()) {
        m_ui.MessageBox(CTargetLink::kPortInitFailed);
        m_ui.MessageBox(m_ispPort.LastOpen().PortLine(com, *device));
    }
    // Runs even after a failed open, so that the macro engine still gets its result through
    // OnFlashUpdateResult.
    m_flash.Start({m_workspace.Main().HexPath(), m_settings.m_Device});
}

void CBrisoltApp::OnFlashUpdateResult(int result)
{
    m_macro->SetResult(result);
}

// ---- the macro engine's IDE ----

bool CBrisoltApp::OpenWorkspace(const QString& directory, const QString& name)
{
    const bool opened = m_workspace.OpenWorkspace(directory, name);
    if (opened) {
        m_ui.SetDebugStatus(CDebuggerState::kStatusExit);
    }
    return opened;
}

void CBrisoltApp::SaveWorkspace()
{
    if (m_workspace.IsOpen()) {
        m_workspace.SaveWorkspace();
    }
}

void CBrisoltApp::SetCompilerByName(const QString& name)
{
    m_settings.SetCompilerByName(name);
}

void CBrisoltApp::SetDeviceByName(const QString& name)
{
    m_settings.SetDeviceByName(name);
}

bool CBrisoltApp::Issue(MacroAction action)
{
    // Every MacroAction that can be issued needs an entry here, since at() throws
    // std::out_of_range for a missing one. StopTarget, for example, becomes CommandId::Stop, and
    // the result is false when that command is disabled.
    static const std::map<MacroAction, int> kCommands = {
        {MacroAction::RebuildAll, CommandId::RebuildAll},
        {MacroAction::Clean, CommandId::Clean},
        {MacroAction::CloseWorkspace, CommandId::CloseWorkspace},
        {MacroAction::BuildAndRun, CommandId::BuildAndRun},
        {MacroAction::Go, CommandId::Go},
        {MacroAction::UpdateFlash, CommandId::UpdateFlash},
        {MacroAction::StopTarget, CommandId::Stop},
        {MacroAction::StepOver, CommandId::StepOver},
        {MacroAction::StepInto, CommandId::StepInto},
        {MacroAction::Stepi, CommandId::Stepi},
    };
    return m_commands.Execute(kCommands.at(action));
}

bool CBrisoltApp::BuildStepRunning()
{
    return m_buildState.HasAny(1 | CBuildState::Compiling | CBuildState::Linking |
                               CBuildState::MakingLibrary);
}

bool CBrisoltApp::DebuggerBusy()
{
    return m_debugger->State().busy;
}

bool CBrisoltApp::DebuggerRunning()
{
    return m_debugger->State().running;
}

bool CBrisoltApp::DebuggerDebugging()
{
    return m_debugger->State().debugging;
}

bool CBrisoltApp::RunPending()
{
    // Either sign is enough: the armed timer or the flag in the build state.
    return m_ui.TimerArmed(IUserInterface::TimerBuildAndRun) ||
           m_buildState.HasAny(CBuildState::RunAfterBuild);
}

long long CBrisoltApp::ValueOfWatch(const QString& expression)
{
    return m_views->Watches().ValueOfWatch(expression);
}

bool CBrisoltApp::WatchEquals(const QString& expression, const QString& expected)
{
    return m_views->Watches().WatchEquals(expression, expected);
}

QString CBrisoltApp::WatchShown(const QString& expression)
{
    return m_views->Watches().ShownValue(expression);
}

void CBrisoltApp::AddWatch(const QString& expression)
{
    m_views->Watches().AddWatch(expression, 1);
}

QString CBrisoltApp::TestImagePath()
{
    // The project is asked for its path only when a workspace is open; otherwise the path is
    // empty.
    return m_workspace.IsOpen() ? m_workspace.Main().HexPath() : QString();
}
