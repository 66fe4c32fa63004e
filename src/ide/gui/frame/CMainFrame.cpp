// The main window's construction: toolbars, status bar, docking windows, layout and shut-down.
#include "ide/gui/frame/CMainFrame.h"

#include "host/ProfileFile.h"
#include "ide/CBrisoltApp.h"
#include "ide/gui/IDocumentArea.h"
#include "ide/gui/frame/COutputPane.h"
#include "ide/gui/frame/CQtUserInterface.h"
#include "ide/gui/frame/FrameCommandTables.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMimeData>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

// The icons live in this static library: their registration must be pulled in by hand.
static void InitFrameResources()
{
    // The macro declares an external function and must not be used inside a namespace, which is
    // why this helper stands outside the unnamed one below.
    Q_INIT_RESOURCE(frame_icons);
}

namespace {

constexpr int kLayoutChunk = 250;  // profile values hold at most 299 characters

QLabel* MakeIndicator(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    // The width of the text plus 12 pixels leaves room for the sunken frame.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 12);
    return label;
}

QLabel* MakeColouredPane(const QString& name, const QString& colours, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    // A fixed width keeps the neighbouring panes from moving when the text changes.
    label->setFixedWidth(100);
    label->setStyleSheet(QStringLiteral("QLabel { %1 padding: 0 4px; }").arg(colours));
    return label;
}

}  // namespace

CMainFrame::CMainFrame(CBrisoltApp& app, CQtUserInterface& ui, QWidget* parent)
    : QMainWindow(parent),
      m_app(app),
      m_ui(ui)
{
    InitFrameResources();
    setObjectName(QStringLiteral("MainFrame"));
    setWindowIcon(QIcon(QStringLiteral(":/frame/icons/korvan.svg")));
    setAcceptDrops(true);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
                   QMainWindow::AllowTabbedDocks);
    // Puts in the empty area, so the window has a central widget from the start.
    SetDocumentArea(nullptr);

    // The order matters: the toolbars make the shared command actions and the menus reuse them,
    // the accelerators then look for keys still unbound, and the docking needs both the bars and
    // the docks.
    CreateToolBars();
    CreateStatusBar();
    CreateDocks();
    CreateMenus();
    CreateAccelerators();
    CreateDiagnosticKeys();
    DockInitially();

    m_ui.SetMainWindow(this);
    m_ui.SetOutputPane(m_output);
    m_ui.SetStatusPanes(m_debugStatusPane, m_linePane);
    // Takes a line only if it is in the BUILD tab and OpenDiagnostic accepts it; lines of the
    // other tabs are declined.
    m_output->AddLineHandler([this](int tab, const QString& line) {
        return tab == IUserInterface::TabBuild && m_app.Build().OpenDiagnostic(line);
    });
    m_output->SetClearHandler([this] { m_app.Commands().Execute(CommandId::ClearOutput); });
    // Comes after the bars and docks exist and are placed, because Qt restores a state by their
    // object names. Without a usable stored layout, the first showEvent hands out the default
    // sizes.
    m_defaultSizes = !RestoreLayout();

    m_app.SetShellHooks(BuildShellHooks());

    // Each run arms the next one, so the check goes on until the destructor kills the timer. The
    // document check itself may be unset.
    m_ui.SetTimerHandler(IUserInterface::TimerFileCheck, [this] {
        if (m_documentCheck) {
            m_documentCheck();
        }
        m_ui.ArmTimer(IUserInterface::TimerFileCheck, 2000);
    });
    m_ui.ArmTimer(IUserInterface::TimerFileCheck, 2000);

    m_refresh = new QTimer(this);
    // The command states are polled: code that changes them need not tell the window, and the
    // screen catches up on the next tick.
    connect(m_refresh, &QTimer::timeout, this, &CMainFrame::RefreshCommandStates);
    // The keys of the debugger live at once after a stop, not on the timer's next tick.
    connect(&m_ui, &CQtUserInterface::DebugStatusShown, this, &CMainFrame::RefreshCommandStates);
    m_refresh->start(kRefreshMs);
    RefreshCommandStates();
}

CMainFrame::~CMainFrame()
{
    // QWidget's destructor closes the window after this class's members are gone, and the
    // docks and bars hiding then would run the handlers on them.
    for (QObject* child : findChildren<QObject*>()) {
        QObject::disconnect(child, nullptr, this, nullptr);
    }
    // The user interface and the application are held by reference and were given panes, hooks and
    // handlers that point into this window. They are taken back here, so that neither calls into
    // it after its end.
    m_ui.KillTimer(IUserInterface::TimerFileCheck);
    m_ui.SetTimerHandler(IUserInterface::TimerFileCheck, {});
    m_ui.SetOutputPane(nullptr);
    m_ui.SetStatusPanes(nullptr, nullptr);
    m_ui.SetMainWindow(nullptr);
    m_app.SetShellHooks({});
}

// ---- toolbars ----

void CMainFrame::CreateToolBars()
{
    using namespace FrameTables;
    // The bars are keyed by the command that shows or hides them. The number goes into the object
    // name, so a change to it makes a saved layout lose that bar.
    m_toolBars[CommandId::ViewEditTool] = CreateToolBar(132, tr("Edit Tool"), kEditTool);
    m_toolBars[CommandId::ViewWindowTool] = CreateToolBar(130, tr("Window Tool"), kWindowTool);
    m_toolBars[CommandId::ViewDebugTool] = CreateToolBar(133, tr("Debug Tool"), kDebugTool);
    m_toolBars[CommandId::ViewBuildTool] = CreateToolBar(134, tr("Build Tool"), kBuildTool);
}

QToolBar* CMainFrame::CreateToolBar(int resource, const QString& title, const std::vector<int>& ids)
{
    auto* bar = new QToolBar(title, this);
    bar->setObjectName(QStringLiteral("ToolBar%1").arg(resource));
    // Hiding a bar from its own context menu runs no command, so the check in the View menu is
    // brought up to date from here.
    connect(bar, &QToolBar::visibilityChanged, this, [this] { RefreshCommandStates(); });
    bar->setIconSize(QSize(16, 16));
    for (int id : ids) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = MakeCommandAction(id);
        const FrameTables::Button* button = FrameTables::FindButton(id);
        if (button != nullptr) {
            // The action is shared with the menus, so the icon and the tool tip belong to the menu
            // item as well.
            action->setIcon(QIcon(QStringLiteral(":/frame/icons/%1.svg").arg(button->icon)));
            action->setToolTip(button->toolTip);
            if (action->text().isEmpty()) {
                // A command without menu text takes its name from the tool tip, without the key in
                // brackets: "Find (Ctrl+F)" gives "Find".
                action->setText(button->toolTip.section(u'(', 0, 0).trimmed());
            }
        }
        bar->addAction(action);
        // The bar makes the button when the action is added, so it can be looked up and named only
        // after that.
        if (QWidget* widget = bar->widgetForAction(action)) {
            widget->setObjectName(QStringLiteral("Button%1").arg(id));
        }
    }
    return bar;
}

// ---- status bar ----

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    auto* message = new QLabel(tr("Ready"), bar);
    message->setObjectName(QStringLiteral("StatusMessage"));
    // A message from showMessage covers this label for its duration; the permanent widgets added
    // below stay visible.
    bar->addWidget(message, 1);
    // Key-state indicators: greyed while off (the lock keys stay greyed where the platform
    // does not tell their states).
    const std::pair<const char*, const char*> indicators[] = {
        {"CAP", "StatusCap"}, {"NUM", "StatusNum"}, {"OVR", "StatusOvr"}, {"SCRL", "StatusScrl"}};
    // RefreshIndicators addresses the indicators by position: 0 is CAP, 1 NUM, 2 OVR and 3 SCRL. A
    // new order in the table has to be followed there.
    for (std::size_t k = 0; k < m_indicators.size(); ++k) {
        const auto& [text, name] = indicators[k];
        m_indicators[k] = MakeIndicator(QString::fromLatin1(text), QString::fromLatin1(name), bar);
        m_indicators[k]->setEnabled(false);
        bar->addPermanentWidget(m_indicators[k]);
    }
    // Yellow on dark red, and black on cyan.
    m_debugStatusPane =
        MakeColouredPane(QStringLiteral("DebugStatusPane"),
                         QStringLiteral("color: #ffff00; background: #800000;"), bar);
    m_linePane = MakeColouredPane(QStringLiteral("LinePane"),
                                  QStringLiteral("color: #000000; background: #00ffff;"), bar);
    // Says whether the target is the simulated Rariro52 or the board on a port.
    m_targetPane = new QLabel(bar);
    m_targetPane->setObjectName(QStringLiteral("TargetPane"));
    // Permanent widgets line up in the order they are added: the indicators, the target, the debug
    // status and the line.
    bar->addPermanentWidget(m_targetPane);
    bar->addPermanentWidget(m_debugStatusPane);
    bar->addPermanentWidget(m_linePane);
}

// ---- docking windows ----

void CMainFrame::CreateDocks()
{
    for (const FrameTables::DockSpec& spec : FrameTables::kDocks) {
        auto* dock = new QDockWidget(spec.title, this);
        // The saved layout finds a dock by this name, so a changed child id would make it lose its
        // stored place.
        dock->setObjectName(QStringLiteral("Dock%1").arg(spec.childId));
        dock->setAllowedAreas(spec.childId == DockProject
                                  ? Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea
                                  : Qt::AllDockWidgetAreas);
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        // The output pane is made at once because the constructor hands it to the user interface.
        // The other docks hold an empty widget until SetDockContent replaces it.
        if (spec.childId == DockOutput) {
            m_output = new COutputPane(dock);
            dock->setWidget(m_output);
        } else {
            auto* empty = new QWidget(dock);
            empty->setObjectName(QStringLiteral("DockPlaceholder%1").arg(spec.childId));
            dock->setWidget(empty);
        }
        // One map finds a dock by its child id, the other by the command that toggles it.
        m_docks[spec.childId] = dock;
        m_dockToggles[spec.toggleId] = dock;
        // The View item and the Window Tool button show at once when the user closes the dock.
        connect(dock, &QDockWidget::visibilityChanged, this,
                [this, toggle = spec.toggleId] { RefreshToggle(toggle); });
    }
}

void CMainFrame::DockInitially()
{
    addToolBar(Qt::TopToolBarArea, m_toolBars[CommandId::ViewEditTool]);
    addToolBar(Qt::TopToolBarArea, m_toolBars[CommandId::ViewWindowTool]);
    addToolBar(Qt::TopToolBarArea, m_toolBars[CommandId::ViewDebugTool]);
    addToolBar(Qt::TopToolBarArea, m_toolBars[CommandId::ViewBuildTool]);

    // Gives the project above the registers on the left, and two columns on the right: memory
    // above watch, and SFR above disassembly. A split needs its first dock placed already, so each
    // column's top dock goes in before the one below it.
    addDockWidget(Qt::LeftDockWidgetArea, m_docks[DockProject]);
    splitDockWidget(m_docks[DockProject], m_docks[DockRegisters], Qt::Vertical);
    addDockWidget(Qt::RightDockWidgetArea, m_docks[DockMemory]);
    addDockWidget(Qt::RightDockWidgetArea, m_docks[DockSfr], Qt::Horizontal);
    splitDockWidget(m_docks[DockMemory], m_docks[DockWatch], Qt::Vertical);
    splitDockWidget(m_docks[DockSfr], m_docks[DockDisassemble], Qt::Vertical);
    addDockWidget(Qt::BottomDockWidgetArea, m_docks[DockOutput]);
    // The output runs under the whole window, so its five tabs fit.
    setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
}

QDockWidget* CMainFrame::Dock(int childId) const
{
    auto it = m_docks.find(childId);
    return it == m_docks.end() ? nullptr : it->second;
}

void CMainFrame::SetDockContent(int childId, QWidget* content)
{
    QDockWidget* dock = Dock(childId);
    // The output dock is refused because its pane is also held in m_output and by the user
    // interface, and both would be left with a deleted widget.
    if (dock == nullptr || content == nullptr || childId == DockOutput) {
        return;
    }
    QWidget* old = dock->widget();
    dock->setWidget(content);
    // Setting the widget that is already there must not delete it, hence the comparison.
    if (old != nullptr && old != content) {
        old->deleteLater();
    }
}

// ---- the document area ----

void CMainFrame::SetDocumentArea(IDocumentArea* area)
{
    // An area may be null or have no widget; either way the empty area takes the centre.
    m_documents = area;
    QWidget* central = area != nullptr ? area->Widget() : nullptr;
    if (central == nullptr) {
        if (m_emptyArea == nullptr) {
            m_emptyArea = new QMdiArea(this);
            m_emptyArea->setObjectName(QStringLiteral("EmptyDocumentArea"));
        }
        central = m_emptyArea;
    } else if (m_emptyArea != nullptr) {
        // Takes the empty area out of the window before it is deleted. While m_emptyArea is set,
        // it is the central widget.
        takeCentralWidget();
        m_emptyArea->deleteLater();
        m_emptyArea = nullptr;
    }
    if (centralWidget() != central) {
        // Qt deletes the central widget that this call replaces, so a document area's widget does
        // not outlive being swapped for the empty area.
        setCentralWidget(central);
    }
    // The view mode belongs to the QMdiArea, so a newly set one has to be given the stored choice
    // again.
    ApplyDocumentTabs(ShowDocumentTabs());
}

bool CMainFrame::ShowDocumentTabs() const
{
    // Read from the profile on each call, with no copy in memory; any value other than "1" means
    // separate sub-windows.
    return CProfileFile::ReadString(m_app.Workspace().RecentList().ProfilePath(),
                                    kDocumentWindowsSection, QStringLiteral("Tabs")) == u"1";
}

void CMainFrame::SetDocumentTabs(bool tabs)
{
    CProfileFile::WriteString(m_app.Workspace().RecentList().ProfilePath(),
                              kDocumentWindowsSection, QStringLiteral("Tabs"),
                              tabs ? QStringLiteral("1") : QStringLiteral("0"));
    ApplyDocumentTabs(tabs);
}

void CMainFrame::ApplyDocumentTabs(bool tabs)
{
    QMdiArea* area = MdiArea();
    if (area == nullptr) {
        return;
    }
    area->setViewMode(tabs ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    // These settings affect the tabbed view alone, so they need no undoing on the way back to
    // sub-windows.
    if (tabs) {
        area->setDocumentMode(true);
        area->setTabsClosable(true);
        area->setTabsMovable(true);
    }
}

QMdiArea* CMainFrame::MdiArea() const
{
    // The empty area is itself a QMdiArea, while a document area's widget may hold one somewhere
    // inside it. The result is null when neither is found.
    if (auto* area = qobject_cast<QMdiArea*>(centralWidget())) {
        return area;
    }
    return centralWidget() != nullptr ? centralWidget()->findChild<QMdiArea*>() : nullptr;
}

// ---- layout ----

bool CMainFrame::SaveLayout() const
{
    CProfileFile profile(m_app.Workspace().RecentList().ProfilePath());
    // The profile is shared with other settings, so it is loaded first and they survive the save.
    profile.Load();
    // Clears the parts of a longer earlier state: going from 5 parts to 3 would otherwise leave
    // Part4 and Part5 behind.
    profile.DeleteSection(kLayoutSection);
    const QString state = QString::fromLatin1(saveState(kLayoutVersion).toBase64());
    int parts = 0;
    // The binary state is stored as Base64 text cut into numbered parts: 600 characters give Part1
    // and Part2 with 250 each and Part3 with 100.
    for (int at = 0; at < state.size(); at += kLayoutChunk) {
        profile.Write(kLayoutSection, QStringLiteral("Part%1").arg(++parts),
                      state.mid(at, kLayoutChunk));
    }
    profile.Write(kLayoutSection, QStringLiteral("Parts"), QString::number(parts));
    return profile.Save();
}

bool CMainFrame::RestoreLayout()
{
    CProfileFile profile(m_app.Workspace().RecentList().ProfilePath());
    if (!profile.Load() || !profile.HasSection(kLayoutSection)) {
        return false;
    }
    // A missing or unreadable count converts to 0, and the test at the end then reports that
    // nothing was restored.
    const int parts = profile.Read(kLayoutSection, QStringLiteral("Parts")).toInt();
    QString state;
    for (int part = 1; part <= parts; ++part) {
        state += profile.Read(kLayoutSection, QStringLiteral("Part%1").arg(part));
    }
    // A damaged or foreign state leaves the default docking.
    return parts > 0 && restoreState(QByteArray::fromBase64(state.toLatin1()), kLayoutVersion);
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Until this delay has passed, resizeEvent and NoteDockShares do nothing, so the changing
    // sizes of the start-up are neither recorded nor scaled.
    if (!m_docksSettled) {
        QTimer::singleShot(kDockSettleMs, this, [this] { m_docksSettled = true; });
    }
    if (!m_defaultSizes) {
        return;
    }
    // Dock sizes only take once the window has its own size.
    m_defaultSizes = false;
    // The right-hand columns get room for a memory row's hex bytes and the grids' values.
    const int w = width();
    // In a window 1000 pixels wide the three columns ask for 180, 300 and 240, which leaves about
    // 280 for the documents.
    resizeDocks({m_docks[DockProject], m_docks[DockMemory], m_docks[DockSfr]},
                {w * 18 / 100, w * 30 / 100, w * 24 / 100}, Qt::Horizontal);
    // The sizes act as weights here: three parts for the project and two for the registers.
    resizeDocks({m_docks[DockProject], m_docks[DockRegisters]}, {3, 2}, Qt::Vertical);
    resizeDocks({m_docks[DockOutput]}, {height() / 4}, Qt::Vertical);
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    const QSize from = event->oldSize();
    const QSize to = event->size();
    // The first resize has no valid old size, so there is nothing to compare with.
    if (!m_docksSettled || !from.isValid() || from.isEmpty()) {
        return;
    }
    const auto changed = [](int a, int b) {
        // The change is measured against the old size, with at least 1 as its base. Small steps
        // are left to Qt's own layout, and a large one in either direction rescales the docks.
        return std::abs(b - a) > kDockScaleChange * std::max(a, 1);
    };
    if (changed(from.width(), to.width()) || changed(from.height(), to.height())) {
        ScaleDocks(to);
    }
}

// Called on each full refresh, so the shares are those of the last tick before a resize, which is
// what ScaleDocks needs.
void CMainFrame::NoteDockShares()
{
    if (!m_docksSettled || width() <= 0 || height() <= 0) {
        return;
    }
    // A smaller window squeezes the docks to their least sizes: the shares of the larger one
    // are the ones to give back when it grows again.
    if (m_sharesNotedAt.isValid() &&
        (width() < m_sharesNotedAt.width() || height() < m_sharesNotedAt.height())) {
        return;
    }
    m_sharesNotedAt = size();
    for (const auto& [id, dock] : m_docks) {
        // A dock 300 pixels wide in a window of 1000 is noted as 0.3; in a window of 1600
        // ScaleDocks asks for 480.
        m_dockShares[id] = {static_cast<double>(dock->width()) / width(),
                            static_cast<double>(dock->height()) / height()};
    }
}

void CMainFrame::ScaleDocks(const QSize& to)
{
    // The layout gives a resize to the documents alone; the docks would keep their pixels and,
    // after a restore and a maximise, stay narrow and clip their grids. Their shares of the
    // window before the change are given back.
    QList<QDockWidget*> across;
    QList<int> widths;
    QList<QDockWidget*> down;
    QList<int> heights;
    for (const auto& [id, dock] : m_docks) {
        const auto share = m_dockShares.find(id);
        // A hidden or floating dock takes no room in the window, and one without a noted share has
        // no size to go back to.
        if (!dock->isVisible() || dock->isFloating() || share == m_dockShares.end()) {
            continue;
        }
        const Qt::DockWidgetArea area = dockWidgetArea(dock);
        // Docks at the sides get their width back and those at the top or bottom their height; the
        // other dimension is left to the layout. Each dock list runs in step with its list of
        // sizes.
        if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea) {
            across << dock;
            widths << static_cast<int>(share->second.width() * to.width());
        } else if (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea) {
            down << dock;
            heights << static_cast<int>(share->second.height() * to.height());
        }
    }
    resizeDocks(across, widths, Qt::Horizontal);
    resizeDocks(down, heights, Qt::Vertical);
}

// ---- dropped files: a workspace opens as the workspace, anything else as a document ----

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers the drop only if the drag was accepted here, so plain text and the like never
    // reach dropEvent.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    OpenFiles(event->mimeData()->urls());
    event->acceptProposedAction();
}

void CMainFrame::OpenFiles(const QList<QUrl>& files)
{
    for (const QUrl& url : files) {
        const QString path = url.toLocalFile();
        // A URL that is not a local file, such as a web address, gives an empty path and is passed
        // over.
        if (path.isEmpty()) {
            continue;
        }
        // The extension decides, in any letter case. A workspace that cannot be opened now is
        // dropped and does not fall through to the documents.
        if (path.endsWith(QStringLiteral(".tvp"), Qt::CaseInsensitive)) {
            // As Open Workspace would: not while debugging.
            if (m_app.Commands().IsEnabled(CommandId::OpenWorkspace) &&
                m_app.Workspace().OpenWorkspaceFile(path)) {
                // The debug status is set to the exit status after a successful opening; a refused
                // or failed one leaves it as it was.
                m_ui.SetDebugStatus(CDebuggerState::kStatusExit);
            }
        } else if (m_documents != nullptr) {
            m_documents->OpenDocument(path);
        }
    }
}

// ---- shut-down ----

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The application is asked first, so refusing there leaves the documents untouched. Either
    // refusal keeps the window open, with the session still running.
    if (!m_app.ConfirmExit() || (m_documents != nullptr && !m_documents->CloseAllDocuments())) {
        event->ignore();
        return;
    }
    m_app.EndSessionForExit();
    // Saved while the bars and docks still stand as the user left them, before the window closes.
    SaveLayout();
    event->accept();
}
