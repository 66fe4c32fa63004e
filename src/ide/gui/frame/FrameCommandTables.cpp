/*
 * Holds the fixed tables that tie command ids to buttons, menus and keys, and the lookups on them.
 * The command id is the only link between the tables: a toolbar list gives the order of its ids,
 * and FindButton supplies the image and tooltip for each. Each table is a function-local static,
 * built on the first call and constant afterwards, so references and pointers into it stay valid
 * and its use does not depend on the initialisation order of other globals.
 */
#include "ide/gui/frame/FrameCommandTables.h"

#include <algorithm>

namespace FrameTables {

namespace {

// Every command id in kEditTool, kWindowTool, kDebugTool and kBuildTool has its entry here; an id
// added to one of those lists needs one too, or FindButton returns null for it. The order here
// does not affect the toolbars. Keys in the tooltips are plain text repeated from Accelerators():
// moving ResetAndRun off F8 there would leave "Reset And Run (F8)" here unchanged.
const std::vector<Button>& Buttons()
{
    static const std::vector<Button> buttons = {
        {FileNew, "new", QStringLiteral("New")},
        {FileOpen, "open", QStringLiteral("Open")},
        {FileSave, "save", QStringLiteral("Save")},
        {FilePrint, "print", QStringLiteral("Print")},
        {EditCut, "cut", QStringLiteral("Cut")},
        {EditCopy, "copy", QStringLiteral("Copy")},
        {EditPaste, "paste", QStringLiteral("Paste")},
        {EditUndo, "undo", QStringLiteral("Undo")},
        {EditRedo, "redo", QStringLiteral("Redo")},
        {EditFind, "find", QStringLiteral("Find")},
        {EditFindRepeat, "find_next", QStringLiteral("Find Repeat")},
        {EditFindPrevious, "find_previous", QStringLiteral("Find Previous")},
        {EditReplace, "replace", QStringLiteral("Replace")},
        {Bookmark, "bookmark", QStringLiteral("Toggle Bookmark")},
        {BookmarkNext, "bookmark_next", QStringLiteral("Next Bookmark")},
        {BookmarkPrevious, "bookmark_previous", QStringLiteral("Previous Bookmark")},
        {BookmarkClearAll, "bookmark_clear", QStringLiteral("Clear All Bookmarks")},
        {Breakpoint, "breakpoint", QStringLiteral("Breakpoint")},
        {ViewProject, "project_window", QStringLiteral("Project Window")},
        {ViewWatch, "watch_window", QStringLiteral("Watch Window")},
        {ViewSfr, "sfr_window", QStringLiteral("Sfr Window")},
        {ViewRegisters, "register_window", QStringLiteral("Register Window")},
        {ViewMemory, "memory_window", QStringLiteral("Memory Window")},
        {ViewDisassembly, "disassembly_window", QStringLiteral("Disassembly Window")},
        {ResetAndRun, "reset_run", QStringLiteral("Reset And Run (F8)")},
        {StopDebugging, "stop_debugging", QStringLiteral("Stop Debugging (Shift+F5)")},
        {Stop, "stop", QStringLiteral("Stop (F6)")},
        {GoKey, "go", QStringLiteral("Go (F5)")},
        {StepInto, "step_into", QStringLiteral("Step Into (F11)")},
        {StepOver, "step_over", QStringLiteral("Step Over (F10)")},
        {RunToCursor, "run_to_cursor", QStringLiteral("Run to cursor")},
        {Compile, "compile", QStringLiteral("Compile (Ctrl+F6)")},
        {CommandId::Build, "build", QStringLiteral("Build (Ctrl+F7)")},
        {BuildAndRun, "build_run", QStringLiteral("Build & Run (F7)")},
        {StopBuild, "stop_build", QStringLiteral("Stop Build (Ctrl+Break)")},
    };
    return buttons;
}

}  // namespace

// Searches from the front and returns the first match, or null for a command without a button, so
// callers have to test the result. StopBuild is found at the last entry and gives the "stop_build"
// icon; RebuildAll, which is only in the menu and on a key, gives null.
const Button* FindButton(int id)
{
    const auto& buttons = Buttons();
    auto it =
        std::find_if(buttons.begin(), buttons.end(), [id](const Button& b) { return b.id == id; });
    return it == buttons.end() ? nullptr : &*it;
}

// Menus and their items are listed in display order. Code walking the ids must pick out 0 and -1
// before treating a value as a command. The ampersand marks the Alt key letter: "E&mulation"
// answers to Alt+M, since Alt+E belongs to "&Edit". The Debug menu carries Go, whereas the toolbar
// and F5 carry GoKey, so a change to one command has to consider the other.
const std::vector<MenuSpec>& Menus()
{
    // -1 in the Project menu stands for the "Add to Project" sub-menu.
    static const std::vector<MenuSpec> menus = {
        {QStringLiteral("&File"),
         {FileNew, FileOpen, FileClose, 0, NewWorkspace, CommandId::OpenWorkspace,
          CommandId::SaveWorkspace, CloseWorkspace, 0, FileSave, FileSaveAs, 0, FilePrint, 0,
          RecentFile, 0, AppExit}},
        {QStringLiteral("&Edit"),
         {EditUndo,
          EditRedo,
          0,
          EditCut,
          EditCopy,
          EditPaste,
          0,
          EditFind,
          EditFindRepeat,
          EditFindPrevious,
          EditReplace,
          0,
          ReadOnly,
          0,
          Bookmark,
          BookmarkPrevious,
          BookmarkNext,
          BookmarkClearAll,
          0,
          EditorOption,
          0,
          FindInFiles}},
        {QStringLiteral("&View"),
         {ViewStatusBar, ViewDocumentTabs, 0, ViewProject, ViewWatch, ViewSfr, ViewRegisters, ViewMemory,
          ViewDisassembly, ViewOutput, 0, ViewEditTool, ViewWindowTool, ViewDebugTool,
          ViewBuildTool}},
        {QStringLiteral("&Project"),
         {-1, 0, Compile, CommandId::Build, RebuildAll, BuildAndRun, StopBuild, 0, MakeLibrary,
          CommandId::UpdateFlash, Clean, 0, ProjectOption}},
        {QStringLiteral("&Debug"),
         {Go, ResetAndRun, StopDebugging, Stop, 0, StepInto, StepOver, Stepi, RunToCursor, 0,
          Breakpoint, ClearAllBreakpoints, HwBreakpoint, 0, SaveMemory, 0, ViewUartMessage,
          DontClearBp, StepIntoInterrupts}},
        {QStringLiteral("&Hardware"), {HardwareConfiguration, Device}},
        {QStringLiteral("&Window"), {WindowNew, WindowCascade, WindowTile}},
        {QStringLiteral("E&mulation"), {DownloadAndRun, EmulationStop}},
        {QStringLiteral("&Help"), {About}},
    };
    return menus;
}

// Each key text appears once; Qt treats a sequence shared by two enabled shortcuts in the same
// context as ambiguous and triggers neither, so check the whole table before adding a key. A
// command may have a key without any menu item or button: Macro, FocusOutput, PreviousPane and
// RecentWorkspace0 appear in none of the lists here except this one.
const std::vector<Accelerator>& Accelerators()
{
    static const std::vector<Accelerator> table = {
        {"Ctrl+C", EditCopy},
        {"Ctrl+F", EditFind},
        {"Ctrl+H", EditReplace},
        {"Ctrl+I", FindInFiles},
        {"Ctrl+M", Macro},
        {"Ctrl+N", FileNew},
        {"Ctrl+O", FileOpen},
        {"Ctrl+P", FilePrint},
        {"Alt+Q", FocusOutput},
        {"Ctrl+S", FileSave},
        {"Ctrl+V", EditPaste},
        {"F10", StepOver},
        {"F11", StepInto},
        {"F12", Stepi},
        {"F3", EditFindRepeat},
        {"Shift+F3", EditFindPrevious},
        {"F5", GoKey},
        {"Shift+F5", StopDebugging},
        {"F6", Stop},
        {"Ctrl+F6", Compile},
        {"Shift+F6", PreviousPane},
        {"F7", BuildAndRun},
        {"Ctrl+F7", CommandId::Build},
        {"Ctrl+Break", StopBuild},
        {"Shift+F7", RebuildAll},
        {"F8", ResetAndRun},
        {"Shift+F8", CommandId::UpdateFlash},
        {"F9", Breakpoint},
        {"Ctrl+W", RecentWorkspace0},
        {"Ctrl+X", EditCut},
        {"Ctrl+Y", EditRedo},
        {"Ctrl+Z", EditUndo},
    };
    return table;
}

// Tells only whether a command can show a check, not whether it is checked now. Each toggleId in
// kDocks is among the cases; a new dock's toggle has to be added as well, or its menu item would
// be reported as having no check.
bool ShowsCheck(int id)
{
    switch (id) {
    case ViewStatusBar:
    case ViewProject:
    case ViewWatch:
    case ViewSfr:
    case ViewRegisters:
    case ViewMemory:
    case ViewDisassembly:
    case ViewOutput:
    case ViewEditTool:
    case ViewWindowTool:
    case ViewDebugTool:
    case ViewBuildTool:
    case ViewDocumentTabs:
    case ReadOnly:
    case FindInFiles:
    case ViewUartMessage:
    case DontClearBp:
    case StepIntoInterrupts:
        return true;
    // Ordinary commands end here, as do the 0 and -1 placeholders of the menu lists.
    default:
        return false;
    }
}

}  // namespace FrameTables
