#pragma once

#include "build/BuildState.h"
#include "build/CBuildPipeline.h"
#include "debug/CDebugViews.h"
#include "debug/CDebugger.h"
#include "debuginfo/CDebugInfo.h"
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
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"

#include <QStringList>

#include <functional>
#include <memory>

class CCommandSequencer;
class IUserInterface;

// Brisolt without its windows: owns the session-wide state (settings, workspace, build state,
// build pipeline, serial channel, traffic log, target link, command sequencer, debugger and its
// views, flash update) and wires them to each other; holds the command map that menus, keys,
// toolbars and macros run. The Qt main window and the batch front end each create one with
// their own user interface. The sequencer goes first when it is destroyed, before anything its
// worker talks to. User-interface thread.
class CBrisoltApp : private IFlashUpdateResultSink {
public:
    static inline const QString kChildRunning =
        QStringLiteral("Child process is running\nClose anyway");

    explicit CBrisoltApp(IUserInterface& ui);
    ~CBrisoltApp() override;
    CBrisoltApp(const CBrisoltApp&) = delete;
    CBrisoltApp& operator=(const CBrisoltApp&) = delete;

    // The windows' side; set before Start.
    void SetShellHooks(ShellHooks hooks);
    // Where the outcomes of builds and flash updates go (the macro engine): 257/258, 513/514.
    void SetResultSink(std::function<void(int code)> sink) { m_resultSink = std::move(sink); }

    // Start-up without the frame: loads the settings (from `systemDirectory`, or the system
    // directory), clears the switches, and opens a workspace named on the command line (an
    // argument containing ".tvp"); another file argument is opened as a document.
    void Start(const QStringList& arguments, const QString& systemDirectory = QString());
    // Exit: false when a build runs and the user keeps the application. Ends a debug session.
    bool RequestExit();

    CCommandMap& Commands() { return m_commands; }
    CSettingsStore& Settings() { return m_settings; }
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
    void Report(int code);
    void OnFlashUpdateResult(int result) override;

    IUserInterface& m_ui;
    CUiThread m_uiThread;
    ShellHooks m_hooks;
    std::function<void(int)> m_resultSink;

    CSettingsStore m_settings;
    CBuildState m_buildState;
    CWorkspace m_workspace{m_settings, m_ui};
    CTrafficLog m_log{m_ui};
    CSerialChannel m_channel;
    CTargetLink m_link{m_channel, m_settings, m_ui, m_log, m_buildState};
    CEmulatorProtocol m_protocol{m_link};
    CDebugInfo m_info{m_ui};
    CBuildPipeline m_build{m_settings, m_workspace, m_ui, m_buildState};
    CIspSerialPort m_ispPort{m_ui};
    CFlashUpdate m_flash{m_ispPort, m_ui, *this};
    std::unique_ptr<CCommandSequencer> m_sequencer;
    std::unique_ptr<CDebugger> m_debugger;
    std::unique_ptr<CDebugViews> m_views;
    CCommandMap m_commands;
};
