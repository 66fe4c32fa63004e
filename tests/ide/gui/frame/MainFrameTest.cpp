// The frame's bars, panes and docks, its own commands, the layout it keeps and its shut-down.
#include "FrameTestSupport.h"
#include "host/ProfileFile.h"
#include "ide/gui/IWindowCommands.h"
#include "ide/gui/frame/COutputPane.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace {

using MainFrameTest = FrameFixture;

// Lists the bar's actions in their order on the bar, with 0 in place of each separator, so one
// list comparison checks both the order of the buttons and how they are grouped. An action whose
// data does not convert to a number would also give 0.
QList<int> ButtonIds(const QToolBar* bar)
{
    QList<int> ids;
    for (QAction* a : bar->actions()) {
        ids << (a->isSeparator() ? 0 : a->data().toInt());
    }
    return ids;
}

TEST_F(MainFrameTest, FourToolBarsCarryTheirButtonsWithDrawnIconsAndTooltips)
{
    using namespace CommandId;
    struct Bar {
        const char* name;
        const char* title;
        QList<int> ids;
    };
    // Each 0 in these lists stands for a separator, as ButtonIds reports it. A button added to a
    // bar, moved or regrouped must be changed here too, because the lists are compared whole.
    const Bar bars[] = {
        {"ToolBar132",
         "Edit Tool",
         {FileNew,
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
          Breakpoint}},
        {"ToolBar130",
         "Window Tool",
         {ViewProject, ViewWatch, ViewSfr, ViewRegisters, ViewMemory, ViewDisassembly}},
        {"ToolBar133",
         "Debug Tool",
         {ResetAndRun, StopDebugging, Stop, GoKey, StepInto, StepOver, RunToCursor}},
        {"ToolBar134", "Build Tool", {Compile, Build, BuildAndRun, StopBuild}},
    };
    for (const Bar& expected : bars) {
        auto* bar = frame->findChild<QToolBar*>(expected.name);
        // Stops the test when the bar is missing, since the pointer is used in the checks that
        // follow. The lookup goes by object name, not by title.
        ASSERT_NE(bar, nullptr) << expected.name;
        EXPECT_EQ(bar->windowTitle(), expected.title);
        EXPECT_EQ(ButtonIds(bar), expected.ids) << expected.name;
        for (QAction* a : bar->actions()) {
            // Separators are skipped because they carry no icon. For the buttons, a null pixmap
            // means that the icon has nothing to draw at 16 by 16.
            if (!a->isSeparator()) {
                EXPECT_FALSE(a->icon().pixmap(16, 16).isNull()) << a->data().toInt();
            }
        }
    }
    // The shortcut stands in brackets after the name. The two view commands listed here show their
    // name alone.
    const std::map<int, QString> tips = {{ResetAndRun, "Reset And Run (F8)"},
                                         {StopDebugging, "Stop Debugging (Shift+F5)"},
                                         {Stop, "Stop (F6)"},
                                         {GoKey, "Go (F5)"},
                                         {StepInto, "Step Into (F11)"},
                                         {StepOver, "Step Over (F10)"},
                                         {Compile, "Compile (Ctrl+F6)"},
                                         {Build, "Build (Ctrl+F7)"},
                                         {BuildAndRun, "Build & Run (F7)"},
                                         {StopBuild, "Stop Build (Ctrl+Break)"},
                                         {ViewSfr, "Sfr Window"},
                                         {ViewDisassembly, "Disassembly Window"}};
    for (const auto& [id, tip] : tips) {
        EXPECT_EQ(frame->CommandAction(id)->toolTip(), tip);
    }
}

TEST_F(MainFrameTest, StatusBarHasItsPanesWithTheColouredDebuggerAndLinePanes)
{
    // findChildren returns siblings in the order they were added to their parent, so the
    // comparison below covers the number and the order of the panes as well as their texts.
    QStringList texts;
    for (QLabel* pane : frame->statusBar()->findChildren<QLabel*>()) {
        texts << pane->text();
    }
    // The seven panes, and the target pane (a fresh system directory: the simulator).
    EXPECT_EQ(texts, QStringList({"Ready", "CAP", "NUM", "OVR", "SCRL", "EXIT", "LINE",
                                  "Simulated target"}));

    frame->show();
    // The new text is expected in the label straight after the call: made on the user-interface
    // thread, it needs no waiting here.
    ui.SetDebugStatus("RUN");
    auto* status = frame->findChild<QLabel*>("DebugStatusPane");
    auto* line = frame->findChild<QLabel*>("LinePane");
    EXPECT_EQ(status->text(), "RUN");
    EXPECT_EQ(status->width(), 100);
    const QImage statusImage = status->grab().toImage();
    const QImage lineImage = line->grab().toImage();
    // The pixel next to the corner is taken because it shows the pane's background and not its
    // text. The text colour is read from the palette instead, as glyph pixels are blended by
    // antialiasing.
    EXPECT_EQ(statusImage.pixelColor(1, 1), QColor(0x80, 0, 0));   // dark red
    EXPECT_EQ(lineImage.pixelColor(1, 1), QColor(0, 0xff, 0xff));  // cyan
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(0xff, 0xff, 0));
}

TEST_F(MainFrameTest, SevenDocksInOrderWithTheirTitlesAndInitialPlaces)
{
    struct Dock {
        int id;
        const char* title;
        Qt::DockWidgetArea area;
    };
    // The rows are in creation order, which findChildren follows for the frame's direct children.
    // The loop pairs row i with dock i, so row 0 must meet "Dock123".
    const Dock docks[] = {{123, "Memory", Qt::RightDockWidgetArea},
                          {124, "Watch", Qt::RightDockWidgetArea},
                          {125, "Disassemble", Qt::RightDockWidgetArea},
                          {126, "SFR", Qt::RightDockWidgetArea},
                          {127, "Output", Qt::BottomDockWidgetArea},
                          {128, "Project Workspace", Qt::LeftDockWidgetArea},
                          {129, "Registers", Qt::LeftDockWidgetArea}};
    const QList<QDockWidget*> created = frame->findChildren<QDockWidget*>();
    // The count has to be exact before the loop indexes the list: with fewer than seven docks,
    // created[i] would run past its end.
    ASSERT_EQ(created.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(created[i]->objectName(), QString("Dock%1").arg(docks[i].id));
        EXPECT_EQ(created[i]->windowTitle(), docks[i].title);
        EXPECT_EQ(frame->dockWidgetArea(created[i]), docks[i].area) << docks[i].title;
    }
    // The project dock may move only between the two sides; the top and the bottom are closed to
    // it.
    EXPECT_EQ(frame->Dock(128)->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    EXPECT_EQ(frame->Dock(127)->widget(), frame->OutputPane());
    EXPECT_EQ(frame->windowTitle(), "KORVAN");
}

TEST_F(MainFrameTest, ViewCommandsShowAndHideDocksAndBarsAndShowTheirChecks)
{
    using namespace CommandId;
    // A child of a hidden window is never visible, so without this the isVisible check at the end
    // would hold whether or not the command did anything.
    frame->show();
    // Two docks, a tool bar and the status bar go through the same cycle. Each starts checked, the
    // first Execute clears the check and the second sets it again, so the loop leaves everything
    // shown.
    for (int id : {ViewWatch, ViewOutput, ViewBuildTool, ViewStatusBar}) {
        ASSERT_TRUE(app->Commands().IsChecked(id)) << id;
        app->Commands().Execute(id);
        EXPECT_FALSE(app->Commands().IsChecked(id)) << id;
        app->Commands().Execute(id);
        EXPECT_TRUE(app->Commands().IsChecked(id)) << id;
    }
    // A third run hides the Watch dock and leaves it so. The dock itself and the check on the
    // frame's action must both follow.
    app->Commands().Execute(ViewWatch);
    EXPECT_FALSE(frame->Dock(124)->isVisible());
    EXPECT_FALSE(frame->CommandAction(ViewWatch)->isChecked());
}

// Stands in for a window part that owns two commands, FileNew and ReadOnly, and keeps the ids it
// has carried out for the test to read.
class FakePart : public IWindowCommands {
public:
    bool HandleWindowCommand(int id) override
    {
        // Returning false says that the command belongs to someone else. Such an id is not
        // recorded, so handled holds accepted commands only.
        if (id != CommandId::FileNew && id != CommandId::ReadOnly) {
            return false;
        }
        handled.push_back(id);
        return true;
    }
    std::optional<bool> WindowCommandChecked(int id) const override
    {
        // An empty optional means "not my command", which differs from an answer of false, "mine,
        // but unchecked".
        return id == CommandId::ReadOnly ? std::optional<bool>(true) : std::nullopt;
    }
    std::vector<int> handled;
};

TEST_F(MainFrameTest, WindowCommandsTheFrameDoesNotOwnGoToTheRegisteredParts)
{
    FakePart part;
    frame->AddWindowCommands(&part);
    app->Commands().Execute(CommandId::FileNew);
    app->Commands().Execute(CommandId::ViewWatch);  // the frame's own
    EXPECT_EQ(part.handled, std::vector<int>({CommandId::FileNew}));
    // ReadOnly takes its check from the part's answer. For DontClearBp the part gives no answer,
    // and the command then reads as unchecked.
    EXPECT_TRUE(app->Commands().IsChecked(CommandId::ReadOnly));
    EXPECT_FALSE(app->Commands().IsChecked(CommandId::DontClearBp));
}

TEST_F(MainFrameTest, DoubleClickOnADiagnosticOpensItsFileAtItsLine)
{
    // The message names main.c without a directory; the path expected below lies in the demo
    // directory of this sample workspace.
    ASSERT_TRUE(app->Workspace().OpenWorkspaceFile(CopySample()));
    ui.AppendBuild("main.c:12: error 20: Undefined identifier 'x'\n");
    frame->show();
    QPlainTextEdit* build = frame->OutputPane()->TabText(IUserInterface::TabBuild);
    // The cursor rectangle is at the left edge of the first line, in viewport coordinates. Ten
    // pixels further right the double click lands on the text itself.
    const QPoint at = build->cursorRect(QTextCursor(build->document()->firstBlock())).center();
    QTest::mouseDClick(build->viewport(), Qt::LeftButton, {}, at + QPoint(10, 0));
    ASSERT_EQ(documents.opened.size(), 1u);
    EXPECT_EQ(documents.opened[0].first, m_dir.path() + "/demo/main.c");
    EXPECT_EQ(documents.opened[0].second, 11);  // 0-based
}

TEST_F(MainFrameTest, AltQFocusesTheOutputAndShiftF6MovesToThePreviousPane)
{
    frame->show();
    QApplication::setActiveWindow(frame.get());
    // Qt reports a focus widget only while one of the application's windows is active, so the keys
    // have to wait for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    // Output to the debug tab brings that tab to the front, which is why Alt+Q is expected to
    // focus its text and not the build text.
    ui.AppendDebug(">Start\n");
    QTest::keyClick(frame.get(), Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), frame->OutputPane()->TabText(IUserInterface::TabDebug));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The focus may rest on a widget deep inside the dock, so the check asks for an ancestor and
    // not for the dock itself.
    EXPECT_TRUE(frame->Dock(126)->isAncestorOf(focus));  // SFR, created before Output
}

TEST_F(MainFrameTest, AboutShowsTheVersionInKorvanInfo)
{
    QString title;
    QString text;
    QString guide;
    int width = 0;
    Qt::WindowFlags flags;
    // Execute does not return while the modal box is open. The timer fires inside the box's own
    // event loop, copies what the test needs into the locals, as the box may be gone afterwards,
    // and closes it. Without the close, the test would hang.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->findChild<QLabel*>("AboutVersion")->text();
        guide = box->findChild<QLabel*>("AboutGuide")->text();
        width = box->width();
        flags = box->windowFlags();
        box->close();
    });
    app->Commands().Execute(CommandId::About);
    EXPECT_EQ(title, "Korvan Info");
    EXPECT_TRUE(text.startsWith("Korvan ver ")) << text.toStdString();
    // The link to the user guide where the package installs it.
    EXPECT_TRUE(guide.contains("file:///usr/share/doc/korvan/user-guide.md")) << guide.toStdString();
    // The title shows whole in the title bar: its text in a bold face and room for the window
    // manager's icon and close button (it was cut to "Ko... nfo"); no minimise or maximise.
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + 72);
    EXPECT_FALSE(flags & Qt::WindowMinMaxButtonsHint);
}

TEST_F(MainFrameTest, TheLayoutIsSavedOnCloseAndRestoredByTheNextFrame)
{
    frame->show();
    // Three different changes from the default layout: a hidden dock, a dock moved from the bottom
    // to the top, and a hidden tool bar.
    frame->Dock(124)->hide();
    frame->addDockWidget(Qt::TopDockWidgetArea, frame->Dock(127));
    frame->findChild<QToolBar*>("ToolBar134")->hide();
    ASSERT_TRUE(frame->close());
    EXPECT_TRUE(CProfileFile::ReadString(ProfilePath(), "KorvanBarState", "Parts").toInt() > 0);

    // The old frame is destroyed before the next one is made, so the layout checked below has to
    // come from the profile.
    frame.reset();
    MakeFrame();
    frame->show();
    EXPECT_FALSE(frame->Dock(124)->isVisible());
    // The Memory dock was left alone. Its being visible shows that the Watch dock is hidden by the
    // restored layout and not because the docks are hidden as a whole.
    EXPECT_TRUE(frame->Dock(123)->isVisible());
    EXPECT_EQ(frame->dockWidgetArea(frame->Dock(127)), Qt::TopDockWidgetArea);
    EXPECT_FALSE(frame->findChild<QToolBar*>("ToolBar134")->isVisible());
}

TEST_F(MainFrameTest, ADamagedSavedLayoutLeavesTheDefaultDocking)
{
    // The entry announces one part and supplies it, so the new frame finds a saved layout to read
    // and has to reject its content.
    ASSERT_TRUE(CProfileFile::WriteString(ProfilePath(), "KorvanBarState", "Parts", "1"));
    ASSERT_TRUE(CProfileFile::WriteString(ProfilePath(), "KorvanBarState", "Part1", "bm9pc2U="));
    frame.reset();
    MakeFrame();
    EXPECT_EQ(frame->dockWidgetArea(frame->Dock(127)), Qt::BottomDockWidgetArea);
    // This frame is never shown, so isVisible would be false for each dock. isVisibleTo tells
    // whether the dock would appear once the frame does.
    EXPECT_TRUE(frame->Dock(124)->isVisibleTo(frame.get()));
}

TEST_F(MainFrameTest, ADroppedWorkspaceOpensAndADroppedSourceOpensAsADocument)
{
    const QString sample = CopySample();
    const QString source = m_dir.path() + "/demo/main.c";
    frame->OpenFiles({QUrl::fromLocalFile(sample), QUrl::fromLocalFile(source)});
    EXPECT_TRUE(app->Workspace().IsOpen());
    EXPECT_EQ(app->Workspace().Main().m_name, "demo");
    ASSERT_FALSE(documents.opened.empty());
    // The source comes last in the dropped list, so it must be the last document opened, whatever
    // the workspace opened before it.
    EXPECT_EQ(documents.opened.back().first, source);
}

TEST_F(MainFrameTest, ExitWithAModifiedDocumentAsksAndTheAnswerDecides)
{
    frame->show();
    documents.OpenDocument(m_dir.path() + "/x.c");
    documents.modified = true;
    documents.userAgreesToClose = false;
    app->Commands().Execute(CommandId::AppExit);
    EXPECT_EQ(documents.questions, 1);
    EXPECT_TRUE(frame->isVisible());
    // A refused exit must not write the layout. A missing entry converts to 0, so the comparison
    // is false until a frame has really closed.
    EXPECT_FALSE(CProfileFile::ReadString(ProfilePath(), "KorvanBarState", "Parts").toInt() > 0);

    documents.userAgreesToClose = true;
    app->Commands().Execute(CommandId::AppExit);
    // The earlier refusal is not remembered: the second exit asks again, which takes the count
    // from 1 to 2.
    EXPECT_EQ(documents.questions, 2);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(CProfileFile::ReadString(ProfilePath(), "KorvanBarState", "Parts").toInt() > 0);
}

}  // namespace
