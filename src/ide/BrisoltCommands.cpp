// Brisolt's command map: every command with its menu text, its enabling rule and its action.
// The rules read W (a workspace is open), D (Debugging), R (Running), B (Busy), L (a library
// project), S (the build state word) and H (the project's HEX file exists).
#include "debug/CHwBreakpointDialog.h"
#include "devices/DeviceTable.h"
#include "ide/CBrisoltApp.h"
#include "ide/CommandIds.h"
#include "link/CCommandSequencer.h"
#include "seam/IUserInterface.h"

namespace {

template <typename T> T Ask(const std::function<T()>& hook, T otherwise)
{
    return hook ? hook() : otherwise;
}

}  // namespace

// Registers a command that the window layer carries out: the check mark and the action go through
// m_hooks with the command's id, so one pair of hooks serves every command added this way. The
// enabling rule stays the caller's own.
void CBrisoltApp::AddWindowCommand(int id, const QString& text, std::function<bool()> enabled)
{
    // Both lambdas look the hooks up when they are called, so hooks installed or changed after
    // registration still take effect. Without windowChecked the command reads as unchecked, and
    // without windowCommand running it does nothing.
    m_commands.Add({id, text, std::move(enabled),
                    [this, id] { return m_hooks.windowChecked && m_hooks.windowChecked(id); },
                    [this, id] {
                        if (m_hooks.windowCommand) {
                            m_hooks.windowCommand(id);
                        }
                    }});
}

// The debugger must already exist when this runs, because RegisterDebugCommands() dereferences
// m_debugger at once. The other three groups reach the objects they work on only inside their
// lambdas, when a command is queried or run.
void CBrisoltApp::RegisterCommands()
{
    RegisterFileCommands();
    RegisterProjectCommands();
    RegisterDebugCommands();
    RegisterOtherCommands();
}

void CBrisoltApp::RegisterFileCommands()
{
    using namespace CommandId;
    const auto W = [this] { return m_workspace.IsOpen(); };
    const auto notD = [this] { return !m_debugger->State().debugging; };
    AddWindowCommand(FileNew, "&New\tCtrl+N");
    AddWindowCommand(FileOpen, "&Open...\tCtrl+O");
    AddWindowCommand(FileClose, "&Close");
    AddWindowCommand(NewWorkspace, "N&ew Workspace", notD);
    AddWindowCommand(CommandId::OpenWorkspace, "Open &Workspace", notD);
    m_commands.Add({CommandId::SaveWorkspace, "Sa&ve Workspace", W, {}, [this] {
                        m_workspace.SaveWorkspace();
                    }});
    m_commands.Add(
        {CloseWorkspace, "Close Wor&kspace", W, {}, [this] { m_workspace.CloseWorkspace(); }});
    // Saving is free while no workspace is open. With one open, the state word must be Idle or
    // RunAfterBuild; any other value disables the command.
    AddWindowCommand(FileSave, "&Save\tCtrl+S", [this] {
        const int s = m_buildState.Value();
        return !m_workspace.IsOpen() || s == CBuildState::Idle || s == CBuildState::RunAfterBuild;
    });
    AddWindowCommand(FileSaveAs, "Save &As...");
    AddWindowCommand(FilePrint, "&Print...\tCtrl+P");
    AddWindowCommand(AppExit, "E&xit");
    AddWindowCommand(RecentFile, "Recent &Files");
    // The ids run from RecentWorkspace0 to RecentWorkspace0 + 4, so those five values have to stay
    // free of other commands. The menu text belongs to k = 0; the rest have an empty one. k is
    // captured by value because the loop variable is gone when a command runs.
    for (int k = 0; k < 5; ++k) {
        m_commands.Add({RecentWorkspace0 + k,
                        k == 0 ? "Recent Wo&rkspaces\tCtrl+W" : QString(),
                        {},
                        {},
                        [this, k] {
                            if (m_workspace.OpenRecent(k)) {
                                m_ui.SetDebugStatus(CDebuggerState::kStatusExit);
                            }
                        }});
    }
}

void CBrisoltApp::RegisterProjectCommands()
{
    using namespace CommandId;
    const auto W = [this] { return m_workspace.IsOpen(); };
    AddWindowCommand(AddNewFile, "&New...", W);
    AddWindowCommand(AddFiles, "&Files", W);
    AddWindowCommand(NewLibrary, "New Library");
    AddWindowCommand(ExistingLibrary, "Existing Library");
    // The rule and the action each ask for the active document anew, so what gets compiled is the
    // document active when the command runs, not the one the rule was last asked about. Without a
    // hook both pass an empty path on to m_build.
    m_commands.Add({Compile,
                    "&Compile\tCtrl+F6",
                    [this] {
                        return !m_debugger->State().debugging &&
                               m_build.CanCompile(Ask<QString>(m_hooks.activeDocument, {}));
                    },
                    {},
                    [this] { m_build.Compile(Ask<QString>(m_hooks.activeDocument, {})); }});
    // The id is written CommandId::Build because the class has a Build() method: inside a member
    // function, class scope is searched before the names a using directive brings in, so a plain
    // Build would find the method. The same holds for UpdateFlash and Macro.
    m_commands.Add({CommandId::Build,
                    "&Build\tCtrl+F7",
                    [this] { return m_build.CanBuild(); },
                    {},
                    [this] { m_build.Build(); }});
    m_commands.Add({RebuildAll,
                    "R&eBuild All\tShift+F7",
                    [this] { return m_build.CanBuild(); },
                    {},
                    [this] { m_build.ReBuildAll(); }});
    m_commands.Add({BuildAndRun,
                    "Build && &Run\tF7",
                    [this] { return m_build.CanBuildAndRun(); },
                    {},
                    [this] { m_build.BuildAndRun(); }});
    m_commands.Add({CommandId::StopBuild,
                    "Sto&p Build\tCtrl+Break",
                    [this] { return m_build.CanStopBuild(); },
                    {},
                    [this] { m_build.StopBuild(); }});
    AddWindowCommand(ProjectOption, "&Option");
    m_commands.Add({MakeLibrary,
                    "Make &Library",
                    [this] { return m_build.CanMakeLibrary(); },
                    {},
                    [this] { m_build.MakeLibrary(); }});
    m_commands.Add({CommandId::UpdateFlash,
                    "Update flash\tShift+F8",
                    [this] {
                        // The tests short-circuit from left to right, so HexExists() is not
                        // consulted without an open workspace or while the debugger is running. It
                        // is running, not debugging, that blocks the command, so a stopped debug
                        // session does not rule it out.
                        return m_workspace.IsOpen() && !m_debugger->State().running &&
                               HexExists() && UpdateFlashDevice();
                    },
                    {},
                    [this] { this->UpdateFlash(); }});
    m_commands.Add(
        {Clean, "Cl&ean", [this] { return m_build.CanClean(); }, {}, [this] { m_build.Clean(); }});
}

void CBrisoltApp::RegisterDebugCommands()
{
    using namespace CommandId;
    // The lambdas below capture this reference, and so the debugger object itself rather than the
    // m_debugger pointer. The object has to live as long as the commands and must not be replaced
    // after registration, or they would call into a destroyed debugger.
    CDebugger& d = *m_debugger;
    const auto W = [this] { return m_workspace.IsOpen(); };
    m_commands.Add({Go, "&Go\tF5", {}, {}, [&d] { d.Go(); }});
    m_commands.Add({ResetAndRun,
                    "&Reset and Run\tF8",
                    [&d] { return d.CanResetAndRun(); },
                    {},
                    [&d] { d.ResetAndRun(); }});
    m_commands.Add({StopDebugging,
                    "&Stop Debugging\tShift+F5",
                    [&d] { return d.CanStopDebugging(); },
                    {},
                    [&d] { d.EndSession(); }});
    m_commands.Add({Stop, "S&top\tF6", [&d] { return d.CanStop(); }, {}, [&d] { d.Stop(); }});
    m_commands.Add({StepInto,
                    "Step I&nto\tF11",
                    [&d] { return d.CanStepInto(); },
                    {},
                    [&d] { d.StepInto(); }});
    m_commands.Add({StepOver,
                    "Ste&p Over\tF10",
                    [&d] { return d.CanStepOver(); },
                    {},
                    [&d] { d.StepOver(); }});
    m_commands.Add({Stepi, "Step&i\tF12", [&d] { return d.CanStepi(); }, {}, [&d] { d.Stepi(); }});
    m_commands.Add({RunToCursor,
                    "R&un to cursor",
                    [&d] { return d.CanRunToCursor(); },
                    {},
                    [this, &d] {
                        // An empty path, which is also what a missing hook gives, ends the action
                        // here, so the debugger is not handed a line without a file. The line is 0
                        // when activeLine is not set.
                        const QString path = Ask<QString>(m_hooks.activeDocument, {});
                        if (!path.isEmpty()) {
                            d.RunToCursor(path, Ask<int>(m_hooks.activeLine, 0));
                        }
                    }});
    // The rule and the action ask different hooks: documentOpen decides whether the command is
    // enabled, activeDocument supplies the path. The two need not agree, so the action tests the
    // path for itself before toggling.
    m_commands.Add(
        {Breakpoint,
         "Brea&kpoint\tF9",
         [this, &d] { return d.CanToggleBreakpoint(Ask<bool>(m_hooks.documentOpen, false)); },
         {},
         [this, &d] {
             const QString path = Ask<QString>(m_hooks.activeDocument, {});
             if (!path.isEmpty()) {
                 d.ToggleBreakpoint(path, Ask<int>(m_hooks.activeLine, 0));
             }
         }});
    m_commands.Add({ClearAllBreakpoints,
                    "&Clear All Breakpoints",
                    [&d] { return d.CanClearAllBreakpoints(); },
                    {},
                    [&d] { d.ClearAllBreakpoints(); }});
    AddWindowCommand(HwBreakpoint, "&H/W Breakpoint", [&d] { return d.CanHwBreakpoint(); });
    // W is captured by value since it is a local of this function, and a reference to it would
    // dangle once registration returns. d can be captured by reference because it refers to an
    // object outside the function.
    AddWindowCommand(SaveMemory, "S&ave Memory",
                     [W, &d] { return W() && d.State().debugging && d.State().Idle(); });
    m_commands.Add({ViewUartMessage,
                    "View Uart Message",
                    {},
                    [this] { return m_log.Enabled(); },
                    [this] { m_log.SetEnabled(!m_log.Enabled()); }});
    m_commands.Add({DontClearBp,
                    "Don't Clear Bp",
                    {},
                    [&d] { return d.State().dontClearBreakpoints.load(); },
                    [&d] { d.ToggleDontClearBreakpoints(); }});
    // Off: an interrupt taken during a step runs to its return; on: a step may end in it.
    m_commands.Add({StepIntoInterrupts,
                    "Step Into &Interrupts",
                    {},
                    [&d] { return d.State().stepIntoInterrupts.load(); },
                    [&d] { d.State().stepIntoInterrupts = !d.State().stepIntoInterrupts; }});
    m_commands.Add({GoKey, QString(), [&d] { return d.CanGoKey(); }, {}, [&d] { d.GoKey(); }});
    m_commands.Add({DownloadAndRun,
                    "&Download && Run",
                    [&d] { return d.CanDownloadAndRun(); },
                    {},
                    [this, &d] {
                        const QString path = Ask<QString>(m_hooks.chooseHexFile, {});
                        if (!path.isEmpty()) {
                            d.DownloadAndRun(path);
                        }
                    }});
    m_commands.Add({EmulationStop,
                    "&Stop",
                    [&d] { return d.CanEmulationStop(); },
                    {},
                    [&d] { d.EmulationStop(); }});
    m_commands.Add({AddToWatch,
                    "Add to Watch",
                    [W, &d] { return W() && d.State().debugging && d.State().Idle(); },
                    {},
                    [this] {
                        // Trimming comes before the test, so a selection of blanks alone adds no
                        // watch, and a selection of "count" with blanks around it is added as
                        // "count".
                        const QString text = Ask<QString>(m_hooks.selectedText, {}).trimmed();
                        if (!text.isEmpty()) {
                            m_views->Watches().AddWatch(text, 1);
                        }
                    }});
    AddWindowCommand(DeleteWatch, "Delete");
}

void CBrisoltApp::RegisterOtherCommands()
{
    using namespace CommandId;
    const auto documentOpen = [this] { return Ask<bool>(m_hooks.documentOpen, false); };
    // These commands share one form: carried out by the window layer, with no enabling rule given
    // here. One that needs a rule is registered separately, like the bookmark group after the
    // loop. FocusOutput and PreviousPane have an empty text.
    for (const auto& [id, text] : std::initializer_list<std::pair<int, const char*>>{
             {EditUndo, "&Undo"},
             {EditRedo, "&Redo"},
             {EditCut, "Cu&t\tCtrl+X"},
             {EditCopy, "&Copy\tCtrl+C"},
             {EditPaste, "&Paste\tCtrl+V"},
             {EditFind, "&Find\tCtrl+F"},
             {EditFindRepeat, "F&ind Repeat\tF3"},
             {EditFindPrevious, "Fi&nd Previous\tShift+F3"},
             {EditReplace, "R&eplace\tCtrl+H"},
             {ReadOnly, "Read &Only"},
             {EditorOption, "&Option"},
             {ViewStatusBar, "&Status"},
             {ViewProject, "&Project Window"},
             {ViewWatch, "&Watch Window"},
             {ViewSfr, "&Sfr Window"},
             {ViewRegisters, "&Register Window"},
             {ViewMemory, "&Memory Window"},
             {ViewDisassembly, "&Disassembly Window"},
             {ViewOutput, "&OutPut Window"},
             {ViewEditTool, "&Edit Tool"},
             {ViewWindowTool, "Window &Tool"},
             {ViewDebugTool, "Debug T&ool"},
             {ViewBuildTool, "Build Too&l"},
             {ViewDocumentTabs, "Document T&abs"},
             {HardwareConfiguration, "&Hardware Configuration"},
             {Device, "&Device"},
             {WindowNew, "&New Window"},
             {WindowCascade, "&Cascade"},
             {WindowTile, "&Tile"},
             {About, "&About KORVAN"},
             {FocusOutput, ""},
             {PreviousPane, ""}}) {
        AddWindowCommand(id, QString::fromLatin1(text));
    }
    AddWindowCommand(Bookmark, "Book&mark", documentOpen);
    // The plain Bookmark command needs just an open document; the previous, next and clear
    // commands need this hook to answer true, so they stay disabled while it is not set.
    const auto hasBookmarks = [this] {
        return Ask<bool>(m_hooks.activeDocumentHasBookmarks, false);
    };
    AddWindowCommand(BookmarkPrevious, "Bookmark &previous", hasBookmarks);
    AddWindowCommand(BookmarkNext, "&Next Bookmark", hasBookmarks);
    AddWindowCommand(BookmarkClearAll, "Cle&ar All Bookmarks", hasBookmarks);
    // Built by hand instead of through AddWindowCommand() because its check mark comes from
    // findRunning, not windowChecked. The action is the same forward to windowCommand.
    m_commands.Add({FindInFiles,
                    "Find in files\tCtrl+I",
                    {},
                    [this] { return Ask<bool>(m_hooks.findRunning, false); },
                    [this] {
                        if (m_hooks.windowCommand) {
                            m_hooks.windowCommand(CommandId::FindInFiles);
                        }
                    }});
    m_commands.Add({ClearOutput, "Clear", {}, {}, [this] {
                        m_ui.ClearBuild();
                        m_ui.ClearDebug();
                    }});
    AddWindowCommand(RemoveLibProject, "Remove Lib project", [this] {
        return m_workspace.IsOpen() && Ask<bool>(m_hooks.librarySelected, false);
    });
    // Ctrl+M: stops a running macro, else asks for a file and starts it.
    m_commands.Add({CommandId::Macro,
                    QString(),
                    {},
                    [this] { return m_macro->Running(); },
                    [this] {
                        // Running() is tested first, so stopping a macro asks for no file. When
                        // none is running, an empty path starts nothing.
                        if (m_macro->Running()) {
                            m_macro->Stop();
                        } else if (const QString path = Ask<QString>(m_hooks.chooseMacroFile, {});
                                   !path.isEmpty()) {
                            m_macro->StartOrStop(path);
                        }
                    }});
}
