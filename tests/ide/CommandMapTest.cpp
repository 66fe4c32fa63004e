// The enabling rules of Brisolt's command map: one table, every command against the states a
// user meets (no workspace, idle, running, stopped, busy, building, a flash-only device, a
// library project, the device without a hardware breakpoint unit, no HEX file yet).
#include "TestEnvironment.h"
#include "ide/CBrisoltApp.h"
#include "ide/CommandIds.h"
#include "seam/CHeadlessUi.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

using namespace CommandId;

namespace {

// The values are used as indexes: into kStateNames and into the enabledIn string of each rule.
// Stopped is 3, so its answer is the fourth character of a row. Reordering the states changes the
// meaning of the whole table.
enum State { NoWorkspace, Idle, Running, Stopped, Busy, Building, Flash, Library, Vo, NoHex };
// A new state needs its enumerator, a name, one more character in each row of kRules and an entry
// in the INSTANTIATE_TEST_SUITE_P list; this constant sizes the names only.
constexpr int kStates = 10;
const char* const kStateNames[kStates] = {"NoWorkspace", "Idle",  "Running", "Stopped", "Busy",
                                          "Building",    "Flash", "Library", "Vo",      "NoHex"};

// The app in one of the states, with a document of the project active in the editor.
class CAppInState {
public:
    // `bookmarks`: the active document has a bookmark mark.
    explicit CAppInState(State state, bool bookmarks = true)
    {
        m_ui.SetOutputSink({});
        m_ui.SetErrorSink({});
        ShellHooks hooks;
        // True in every state, NoWorkspace included, so the rows describe commands with an editor
        // open and say nothing about an empty one.
        hooks.documentOpen = [] { return true; };
        hooks.activeDocument = [this] { return m_dir.path() + "/main.c"; };
        hooks.activeLine = [] { return 0; };
        // Captured by value, because the hook is kept and called after the constructor's parameter
        // is gone.
        hooks.activeDocumentHasBookmarks = [bookmarks] { return bookmarks; };
        m_app.SetShellHooks(hooks);
        m_app.Start({}, m_dir.path() + "/system");
        if (state == NoWorkspace) {
            return;
        }
        const QString dir = m_dir.path() + "/";
        // Library differs from Idle only in this last argument.
        m_app.Workspace().NewWorkspace("demo", dir, state == Library);
        QFile source(dir + "main.c");
        source.open(QIODevice::WriteOnly);
        source.write("void main(void) {}\n");
        // Closing flushes the buffered text to disk before the path is handed to AddFiles; the
        // object itself lives until the constructor ends.
        source.close();
        m_app.Workspace().AddFiles({dir + "main.c"});
        // NoHex differs from Idle only by this missing file, and GoKey is the one row where the
        // two columns disagree. The file carries the project's name, and leaving the block closes
        // it.
        if (state != NoHex) {
            QFile hex(dir + "demo.hex");
            hex.open(QIODevice::WriteOnly);
            hex.write(":00000001FF\n");
        }
        // A reference to the app's own state: the session flags are set by hand, so no device or
        // simulator is needed. Running and Busy each add one flag to `debugging`, and Stopped is
        // `debugging` alone.
        CDebuggerState& d = m_app.Debugger().State();
        switch (state) {
        case Running:
            d.debugging = d.running = true;
            break;
        case Stopped:
            d.debugging = true;
            break;
        case Busy:
            d.debugging = d.busy = true;
            break;
        case Building:
            m_app.BuildState().Set(CBuildState::Compiling | CBuildState::Linking);
            break;
        case Flash:
            // The device text is the only difference from Idle. In the table it turns UpdateFlash
            // on, while the Vo device below turns HwBreakpoint off.
            m_app.Settings().m_Device = "-G VA80D590O";
            break;
        case Vo:
            m_app.Settings().m_Device = "-G VO80Z510";
            break;
        // Idle, Library and NoHex are already complete from the steps above.
        default:
            break;
        }
    }
    ~CAppInState()
    {
        // No session stands behind these flags. This body runs before the members are destroyed,
        // so m_app is torn down with the flags cleared.
        CDebuggerState& d = m_app.Debugger().State();
        d.debugging = d.running = d.busy = false;
    }
    CBrisoltApp& App() { return m_app; }

private:
    // Order matters: m_app holds the user interface and hooks that read m_dir, so it is declared
    // last and destroyed first, while both still exist.
    QTemporaryDir m_dir;
    CHeadlessUi m_ui;
    CBrisoltApp m_app{m_ui};
};

struct Rule {
    int id;
    // '1' means enabled, and other characters count as disabled. Nothing checks the length: a row
    // of nine characters would read its terminator for NoHex and silently expect "disabled".
    const char* enabledIn;  // one character per state, in State order
};

// Compile, "0100001011", is enabled in Idle, Flash, Vo and NoHex. A row of zeros still demands
// that the map contains the command.
const Rule kRules[] = {
    // File
    {FileNew, "1111111111"},
    {FileOpen, "1111111111"},
    {FileClose, "1111111111"},
    {NewWorkspace, "1100011111"},
    {OpenWorkspace, "1100011111"},
    {SaveWorkspace, "0111111111"},
    {CloseWorkspace, "0111111111"},
    {FileSave, "1111101111"},
    {FileSaveAs, "1111111111"},
    {FilePrint, "1111111111"},
    {AppExit, "1111111111"},
    {RecentFile, "1111111111"},
    {RecentWorkspace0, "1111111111"},
    {RecentWorkspace0 + 4, "1111111111"},
    // Edit
    {EditUndo, "1111111111"},
    {EditRedo, "1111111111"},
    {EditCut, "1111111111"},
    {EditCopy, "1111111111"},
    {EditPaste, "1111111111"},
    {EditFind, "1111111111"},
    {EditFindRepeat, "1111111111"},
    {EditFindPrevious, "1111111111"},
    {EditReplace, "1111111111"},
    {ReadOnly, "1111111111"},
    {Bookmark, "1111111111"},
    {BookmarkPrevious, "1111111111"},
    {BookmarkNext, "1111111111"},
    {BookmarkClearAll, "1111111111"},
    {EditorOption, "1111111111"},
    {FindInFiles, "1111111111"},
    // View
    {ViewStatusBar, "1111111111"},
    {ViewProject, "1111111111"},
    {ViewWatch, "1111111111"},
    {ViewSfr, "1111111111"},
    {ViewRegisters, "1111111111"},
    {ViewMemory, "1111111111"},
    {ViewDisassembly, "1111111111"},
    {ViewOutput, "1111111111"},
    {ViewEditTool, "1111111111"},
    {ViewWindowTool, "1111111111"},
    {ViewDebugTool, "1111111111"},
    {ViewBuildTool, "1111111111"},
    // Project
    {AddNewFile, "0111111111"},
    {AddFiles, "0111111111"},
    {NewLibrary, "1111111111"},
    {ExistingLibrary, "1111111111"},
    {Compile, "0100001011"},
    {Build, "0111101011"},
    {RebuildAll, "0111101011"},
    {BuildAndRun, "0111101011"},
    {ProjectOption, "1111111111"},
    {MakeLibrary, "0000000100"},
    {UpdateFlash, "0000001000"},
    {Clean, "0100011111"},
    {StopBuild, "0000010000"},
    // Debug
    {Go, "1111111111"},
    {ResetAndRun, "0011000000"},
    {StopDebugging, "0011100000"},
    {Stop, "0010000000"},
    {StepInto, "0001000000"},
    {StepOver, "0001000000"},
    {Stepi, "0001000000"},
    {RunToCursor, "0100011111"},
    {Breakpoint, "0101111111"},
    {ClearAllBreakpoints, "0101111011"},
    {HwBreakpoint, "0101111001"},
    {SaveMemory, "0001000000"},
    {ViewUartMessage, "1111111111"},
    {DontClearBp, "1111111111"},
    {StepIntoInterrupts, "1111111111"},
    // Hardware, Window, Emulation, Help
    {HardwareConfiguration, "1111111111"},
    {Device, "1111111111"},
    {WindowNew, "1111111111"},
    {ViewDocumentTabs, "1111111111"},
    {WindowCascade, "1111111111"},
    {WindowTile, "1111111111"},
    {DownloadAndRun, "1000000000"},
    {EmulationStop, "0000000000"},
    {About, "1111111111"},
    // Without a menu item
    {GoKey, "0101001110"},
    {Macro, "1111111111"},
    {FocusOutput, "1111111111"},
    {AddToWatch, "0001000000"},
    {DeleteWatch, "1111111111"},
    {ClearOutput, "1111111111"},
    {RemoveLibProject, "0000000000"},
    {PreviousPane, "1111111111"},
};

class CommandMapTest : public testing::TestWithParam<State> {};

// Two commands with one id would share their enabling and their handler.
TEST(CommandIdsTest, EveryCommandHasAnIdOfItsOwn)
{
    std::set<int> ids;
    for (const Rule& rule : kRules) {
        // `second` is false when the id is already in the set, so a row entered twice fails here
        // just like two names with one value.
        EXPECT_TRUE(ids.insert(static_cast<int>(rule.id)).second) << "id " << rule.id << " twice";
    }
}

TEST_P(CommandMapTest, EveryCommandIsEnabledExactlyWhereItsRuleSays)
{
    CAppInState app(GetParam());
    const CCommandMap& commands = app.App().Commands();
    for (const Rule& rule : kRules) {
        // ASSERT ends this state's run at the first id the map lacks, while the EXPECT below lets
        // all wrong rows of a state be reported together.
        ASSERT_TRUE(commands.Contains(rule.id)) << rule.id;
        EXPECT_EQ(rule.enabledIn[GetParam()] == '1', commands.IsEnabled(rule.id))
            << "command " << rule.id << " in state " << kStateNames[GetParam()];
    }
}

INSTANTIATE_TEST_SUITE_P(States, CommandMapTest,
                         testing::Values(NoWorkspace, Idle, Running, Stopped, Busy, Building, Flash,
                                         Library, Vo, NoHex),
                         [](const testing::TestParamInfo<State>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits or underscores.
                             return std::string(kStateNames[info.param]);
                         });

// The reverse of the Contains check above: a command added to the map without a row in kRules
// fails here.
TEST(CommandMapCoverage, TheTableNamesEveryCommandOfTheMap)
{
    CAppInState app(NoWorkspace);
    std::set<int> tabled;
    for (const Rule& rule : kRules) {
        tabled.insert(rule.id);
    }
    for (const int id : app.App().Commands().Ids()) {
        // Skips offsets 1 to 3; offsets 0 and 4 have rows of their own.
        if (id > RecentWorkspace0 && id < RecentWorkspace0 + 4) {
            continue;  // the middle entries of the recent list behave as the first and last
        }
        EXPECT_TRUE(tabled.count(id) == 1) << "command " << id << " has no row";
    }
}

TEST(CommandMapBookmarks, NextPreviousAndClearAllNeedABookmarkInTheActiveDocument)
{
    // The table runs with a bookmark present, so its bookmark rows are enabled everywhere; only
    // this test covers the document without one.
    CAppInState app(Idle, false);
    const CCommandMap& commands = app.App().Commands();
    EXPECT_TRUE(commands.IsEnabled(Bookmark));
    for (const int id : {BookmarkNext, BookmarkPrevious, BookmarkClearAll}) {
        EXPECT_FALSE(commands.IsEnabled(id)) << id;
    }
}

TEST(CommandMapExecute, ADisabledCommandDoesNothing)
{
    CAppInState app(Idle);
    CCommandMap& commands = app.App().Commands();
    // StepOver is enabled in Stopped alone, so in Idle Execute must refuse it and report that by
    // returning false.
    EXPECT_FALSE(commands.Execute(StepOver));
    EXPECT_TRUE(commands.Execute(DontClearBp));
    // The check mark and the debugger's own flag are tested separately, since a command could
    // change one and leave the other behind.
    EXPECT_TRUE(commands.IsChecked(DontClearBp));
    EXPECT_TRUE(app.App().Debugger().State().dontClearBreakpoints);
    EXPECT_TRUE(commands.Execute(StepIntoInterrupts));
    EXPECT_TRUE(commands.IsChecked(StepIntoInterrupts));
    EXPECT_TRUE(app.App().Debugger().State().stepIntoInterrupts);
}

}  // namespace
