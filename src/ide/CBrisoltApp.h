#pragma once

#include "build/BuildState.h"
#include "build/CBuildPipeline.h"
#include "debug/CDebugViews.h"
#include "debug/CDebugger.h"
#include "debuginfo/CDebugInfo.h"
#include "debuginfo/CElfStabsReader.h"
#include "debuginfo/CKeilReader.h"
#include "ide/CCommandMap.h"
#include "ide/CommandIds.h"
#include "ide/ShellHooks.h"
#include "isp/CFlashUpdate.h"
#include "isp/CIspSerialPort.h"
#include "link/CEmulatorProtocol.h"
#include "link/CSerialChannel.h"
#include "link/CTargetLink.h"
#include "link/CTrafficLog.h"
#include "link/CUiThread.h"
#include "macro/CMacroEngine.h"
#include "macro/IMacroHost.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"

#include <QStringList>

#include <functional>
#include <memory>

class CCommandSequencer;
class IUserInterface;

// Brisolt without its windows: owns the session-wide state (settings, workspace, build state,
// build pipeline, serial channel, traffic log, target link, command sequencer, debugger and its
// views, flash update, macro engine) and wires them to each other; it is the macro engine's IDE;
// holds the command map that menus, keys, toolbars and macros run. The Qt main window and the batch
// front end each create one with their own user interface. The sequencer goes first when it is
// destroyed, before anything its worker talks to. User-interface thread.
class CBrisoltApp : private IFlashUpdateResultSink, private IMacroHost {
public:
    static inline const QString kChildRunning =
        QStringLiteral("Child process is running\nClose anyway");

    explicit CBrisoltApp(IUserInterface& ui);
    ~CBrisoltApp() override;
    CBrisoltApp(const CBrisoltApp&) = delete;
    CBrisoltApp& operator=(const CBrisoltApp&) = delete;

    // The windows' side; set before Start.
    void SetShellHooks(ShellHooks hooks);

    // Start-up without the frame: loads the settings (from `systemDirectory`, or the system
    // directory), clears the switches, and opens a workspace named on the command line (an
    // argument containing ".tvp"); another file argument is opened as a document.
    void Start(const QStringList& arguments, const QString& systemDirectory = QString());
    // Exit: false when a build runs and the user keeps the application. Ends a debug session.
    bool RequestExit();
    // The two halves of RequestExit, for a shell that closes its documents in between (which
    // the user may still cancel, and the session must go on then).
    bool ConfirmExit();
    void EndSessionForExit();

    CCommandMap& Commands() { return m_commands; }
    CSettingsStore& Settings() { return m_settings; }
    // The text of the status bar's target pane: "Simulated target" on the Simulator port, else
    // the port; its tooltip says where the simulator serves.
    QString TargetPaneText() const;
    QString TargetPaneToolTip();
    CWorkspace& Workspace() { return m_workspace; }
    CBuildState& BuildState() { return m_buildState; }
    CBuildPipeline& Build() { return m_build; }
    CDebugger& Debugger() { return *m_debugger; }
    CDebugViews& Views() { return *m_views; }
    CDebugInfo& DebugInfo() { return m_info; }
    CCommandSequencer& Sequencer() { return *m_sequencer; }
    CTrafficLog& TrafficLog() { return m_log; }
    CFlashUpdate& FlashUpdate() { return m_flash; }
    CIspSerialPort& FlashPort() { return m_ispPort; }
    IUserInterface& Ui() { return m_ui; }
    CMacroEngine& Macro() { return *m_macro; }

    // Update flash: the project's image into the chip of a flash-only or small-page device.
    void UpdateFlash();

private:
    void WireHooks();
    void RegisterCommands();
    void RegisterFileCommands();
    void RegisterProjectCommands();
    void RegisterDebugCommands();
    void RegisterOtherCommands();
    void AddWindowCommand(int id, const QString& text, std::function<bool()> enabled = {});
    bool HexExists() const;
    bool UpdateFlashDevice() const;
    void OnFlashUpdateResult(int result) override;

    // ---- the macro engine's IDE ----
    bool OpenWorkspace(const QString& directory, const QString& name) override;
    void SaveWorkspace() override;
    void SetCompilerByName(const QString& name) override;
    void SetDeviceByName(const QString& name) override;
    bool Issue(MacroAction action) override;
    bool BuildStepRunning() override;
    bool DebuggerBusy() override;
    bool DebuggerRunning() override;
    bool DebuggerDebugging() override;
    bool RunPending() override;
    long long ValueOfWatch(const QString& expression) override;
    bool WatchEquals(const QString& expression, const QString& expected) override;
    QString WatchShown(const QString& expression) override;
    void AddWatch(const QString& expression) override;
    QString TestImagePath() override;

    IUserInterface& m_ui;
    CUiThread m_uiThread;
    ShellHooks m_hooks;

    CSettingsStore m_settings;
    CBuildState m_buildState;
    CWorkspace m_workspace{m_settings, m_ui};
    CTrafficLog m_log{m_ui};
    CSerialChannel m_channel;
    CTargetLink m_link{m_channel, m_settings, m_ui, m_log, m_buildState};
    CEmulatorProtocol m_protocol{m_link};
    CDebugInfo m_info{m_ui};
    // The readers of the Classic (ELF/stabs) and KEIL (OMF-51) toolchains' debug information.
    CElfStabsReader m_stabs;
    CKeilReader m_keil;
    CBuildPipeline m_build{m_settings, m_workspace, m_ui, m_buildState};
    CIspSerialPort m_ispPort{m_ui};
    CFlashUpdate m_flash{m_ispPort, m_ui, *this};
    std::unique_ptr<CCommandSequencer> m_sequencer;
    std::unique_ptr<CDebugger> m_debugger;
    std::unique_ptr<CDebugViews> m_views;
    std::unique_ptr<CMacroEngine> m_macro;
    CCommandMap m_commands;
};
