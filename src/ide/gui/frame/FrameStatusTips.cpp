// The one-line description each menu item and button puts in the status bar while the pointer
// is on it.
#include "ide/CommandIds.h"
#include "ide/gui/frame/FrameCommandTables.h"

#include <map>

namespace FrameTables {

QString StatusTip(int id)
{
    using namespace CommandId;
    static const std::map<int, const char*> tips = {
        {FileNew, "Create a new source document"},
        {FileOpen, "Open an existing source document"},
        {FileClose, "Close the first opened document"},
        {NewWorkspace, "Create a new workspace"},
        {OpenWorkspace, "Open an existing workspace"},
        {SaveWorkspace, "Save the workspace's settings"},
        {CloseWorkspace, "Close the workspace and its documents"},
        {FileSave, "Save the active document"},
        {FileSaveAs, "Save the active document under a new name"},
        {FilePrint, "Print the active document"},
        {AppExit, "Quit the application, asking to save documents"},
        {EditUndo, "Undo the last action"},
        {EditRedo, "Redo the action undone last"},
        {EditCut, "Cut the selection to the clipboard"},
        {EditCopy, "Copy the selection to the clipboard"},
        {EditPaste, "Insert the clipboard's contents"},
        {EditFind, "Find a text in the active document"},
        {EditFindRepeat, "Find the next occurrence of the text"},
        {EditFindPrevious, "Find the previous occurrence of the text"},
        {EditReplace, "Replace a text with another"},
        {ReadOnly, "Switch the active document's read-only state"},
        {Bookmark, "Set or remove a bookmark on the caret's line"},
        {BookmarkPrevious, "Go to the previous bookmark"},
        {BookmarkNext, "Go to the next bookmark"},
        {BookmarkClearAll, "Remove every bookmark of the active document"},
        {EditorOption, "Choose the editor's font and colours"},
        {FindInFiles, "Search for a text in files"},
        {ViewStatusBar, "Show or hide the status bar"},
        {ViewDocumentTabs, "Show the open documents as tabs"},
        {ViewProject, "Show or hide the project window"},
        {ViewWatch, "Show or hide the watch window"},
        {ViewSfr, "Show or hide the SFR window"},
        {ViewRegisters, "Show or hide the register window"},
        {ViewMemory, "Show or hide the memory window"},
        {ViewDisassembly, "Show or hide the disassembly window"},
        {ViewOutput, "Show or hide the output window"},
        {ViewEditTool, "Show or hide the edit toolbar"},
        {ViewWindowTool, "Show or hide the window toolbar"},
        {ViewDebugTool, "Show or hide the debug toolbar"},
        {ViewBuildTool, "Show or hide the build toolbar"},
        {AddNewFile, "Create a new file and add it to the project"},
        {AddFiles, "Add existing files to the project"},
        {NewLibrary, "Create a new library project"},
        {ExistingLibrary, "Add an existing library project"},
        {Compile, "Compile the active source file"},
        {Build, "Build the project"},
        {RebuildAll, "Rebuild every file of the project"},
        {BuildAndRun, "Build the project and run it on the target"},
        {ProjectOption, "Choose the toolchain and its options"},
        {MakeLibrary, "Make the project's libraries"},
        {UpdateFlash, "Program the project's image into the target's flash"},
        {Clean, "Delete the files the build made"},
        {StopBuild, "Stop the build under way and delete what its step was writing"},
        {Go, "Run the program"},
        {GoKey, "Run the program"},
        {ResetAndRun, "Reset the target and run the program"},
        {StopDebugging, "End the debug session"},
        {Stop, "Stop the running program"},
        {StepInto, "Run one line, into called functions"},
        {StepOver, "Run one line, over called functions"},
        {Stepi, "Run one instruction"},
        {RunToCursor, "Run the program to the caret's line"},
        {Breakpoint, "Set or remove a breakpoint on the caret's line"},
        {ClearAllBreakpoints, "Remove every breakpoint"},
        {HwBreakpoint, "Edit the hardware breakpoints"},
        {SaveMemory, "Save the memory window's bytes to a text file"},
        {ViewUartMessage, "Log the traffic with the emulator"},
        {DontClearBp, "Keep the breakpoints when the session starts"},
        {StepIntoInterrupts, "Let a step stop in an interrupt routine taken meanwhile"},
        {HardwareConfiguration, "Set up the emulator's port, memory and clock"},
        {Device, "Choose the target device"},
        {WindowNew, "Open another window on the active document"},
        {WindowCascade, "Arrange the windows so that they overlap"},
        {WindowTile, "Arrange the windows side by side"},
        {DownloadAndRun, "Download a HEX file to the emulator and run it"},
        {EmulationStop, "Stop the downloaded program"},
        {About, "Show the program's version"},
    };
    const auto it = tips.find(id);
    return it == tips.end() ? QString() : QString::fromLatin1(it->second);
}

}  // namespace FrameTables
