#pragma once

// What the main frame shows of the command map: which commands its toolbars, menus and keys
// carry, in order, with the buttons' images and tooltips. The texts, rules and actions stay in
// the command map. A 0 in a list is a separator.
#include "ide/CommandIds.h"

#include <QString>

#include <vector>

namespace FrameTables {

using namespace CommandId;

struct Button {
    int id;
    const char* icon;  // file name under :/frame/icons/, without ".svg"
    QString toolTip;
};

struct DockSpec {
    int childId;
    QString title;
    int toggleId;  // the View menu command that shows and hides it
};

struct MenuSpec {
    QString title;
    std::vector<int> ids;
};

struct Accelerator {
    const char* key;
    int id;
};

inline const std::vector<int> kEditTool = {FileNew,
                                           FileOpen,
                                           FileSave,
                                           FilePrint,
                                           0,
                                           EditCut,
                                           EditCopy,
                                           EditPaste,
                                           0,
                                           EditUndo,
                                           EditRedo,
                                           0,
                                           EditFind,
                                           EditFindRepeat,
                                           EditFindPrevious,
                                           EditReplace,
                                           0,
                                           Bookmark,
                                           BookmarkNext,
                                           BookmarkPrevious,
                                           BookmarkClearAll,
                                           Breakpoint};
inline const std::vector<int> kWindowTool = {ViewProject,   ViewWatch,  ViewSfr,
                                             ViewRegisters, ViewMemory, ViewDisassembly};
inline const std::vector<int> kDebugTool = {ResetAndRun, StopDebugging, Stop,       GoKey,
                                            StepInto,    StepOver,      RunToCursor};
inline const std::vector<int> kBuildTool = {Compile, CommandId::Build, BuildAndRun, StopBuild};

const Button* FindButton(int id);

// In creation order.
inline const DockSpec kDocks[] = {
    {123, QStringLiteral("Memory"), ViewMemory},
    {124, QStringLiteral("Watch"), ViewWatch},
    {125, QStringLiteral("Disassemble"), ViewDisassembly},
    {126, QStringLiteral("SFR"), ViewSfr},
    {127, QStringLiteral("Output"), ViewOutput},
    {128, QStringLiteral("Project Workspace"), ViewProject},
    {129, QStringLiteral("Registers"), ViewRegisters},
};

// The Project menu's "Add to Project" sub-menu.
inline const QString kAddToProjectTitle = QStringLiteral("&Add to Project");
inline const std::vector<int> kAddToProject = {AddNewFile, AddFiles, 0, NewLibrary,
                                               ExistingLibrary};

const std::vector<MenuSpec>& Menus();

// The main accelerator table: what each key runs.
const std::vector<Accelerator>& Accelerators();

// Commands whose items and buttons show a check (or a pressed button).
bool ShowsCheck(int id);

// The status bar's one-line description of a command; empty for none.
QString StatusTip(int id);

}  // namespace FrameTables
