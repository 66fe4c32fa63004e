#pragma once

#include "ide/ShellHooks.h"
#include "ide/gui/IDocumentArea.h"

#include <QMainWindow>
#include <QSizeF>
#include <QUrl>

#include <array>
#include <map>
#include <vector>

class CBrisoltApp;
class COutputPane;
class CQtUserInterface;
class IDocumentArea;
class IWindowCommands;
class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;

// Brisolt's main window: four toolbars, the status bar with its seven panes, seven docking
// windows, the MDI area of source documents and every menu, all on CBrisoltApp's command map.
// A menu item, key or button runs its command through the map; enabling and checks are read
// from the map when a menu opens and, for the toolbars and keys, on a short timer. The frame
// carries out its own window-only commands (view toggles, Exit, MDI window commands, About,
// output focus, previous pane) and asks the registered parts for the rest.
// User-interface thread.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Child identifiers of the docking windows, in the order they are created.
    enum DockId {
        DockMemory = 123,
        DockWatch = 124,
        DockDisassemble = 125,
        DockSfr = 126,
        DockOutput = 127,
        DockProject = 128,
        DockRegisters = 129
    };
    static inline const QString kLayoutSection = QStringLiteral("KorvanBarState");
    // View > Document Tabs, in the per-user profile.
    static inline const QString kDocumentWindowsSection = QStringLiteral("Document Windows");
    static constexpr int kLayoutVersion = 1;
    static constexpr int kRefreshMs = 250;

    // Creates the frame (not shown) and gives the application its shell hooks.
    CMainFrame(CBrisoltApp& app, CQtUserInterface& ui, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // ---- for the other parts of the window ----
    void AddWindowCommands(IWindowCommands* part);
    // The central widget; null shows an empty MDI area.
    void SetDocumentArea(IDocumentArea* area);
    void SetDockContent(int childId, QWidget* content);
    // The hooks the parts fill in (librarySelected, findRunning, resetMainWindow,
    // fileViewChanged, chooseHexFile, chooseMacroFile); read each time the shell asks.
    ShellHooks& PartHooks() { return m_partHooks; }
    // Runs every 2000 ms on frame timer 3 (the editor's check for files changed on disk).
    void SetDocumentCheck(std::function<void()> check) { m_documentCheck = std::move(check); }

    COutputPane* OutputPane() const { return m_output; }
    QDockWidget* Dock(int childId) const;
    QMdiArea* MdiArea() const;
    // The menu item or button action of a command (the first made for it); null when none.
    QAction* CommandAction(int commandId) const;
    // Reads enabling and checks of every action from the command map now.
    void RefreshCommandStates();

    // Files dropped on the window: a workspace opens as the workspace (as Open Workspace would),
    // anything else as a document.
    void OpenFiles(const QList<QUrl>& files);

    // The docks keep their share of the window when it is maximised or restored (a change of
    // more than kDockScaleChange in width or height), from kDockSettleMs after the first show on:
    // the start-up's own maximising keeps the sizes of the saved layout.
    static constexpr double kDockScaleChange = 0.15;
    static constexpr int kDockSettleMs = 1000;
    bool DocksFollowResizes() const { return m_docksSettled; }

    // Layout "KorvanBarState" in the per-user profile.
    bool SaveLayout() const;
    bool RestoreLayout();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateToolBars();
    QToolBar* CreateToolBar(int resource, const QString& title, const std::vector<int>& ids);
    void CreateStatusBar();
    void CreateDocks();
    void DockInitially();
    void CreateMenus();
    QMenu* AddMenu(QMenuBar* bar, const QString& title, const std::vector<int>& ids);
    void FillMenu(QMenu* menu, const std::vector<int>& ids);
    void CreateAccelerators();
    QAction* MakeCommandAction(int id);
    void RefreshActions(const QList<QAction*>& actions);
    void RefreshToggle(int commandId);
    void RebuildRecentWorkspaces(QMenu* fileMenu);
    void RebuildRecentFiles();
    void RefreshIndicators();
    // The Window menu's list of the open windows, the active one checked.
    void RebuildWindowList();
    ShellHooks BuildShellHooks();

    void RunWindowCommand(int id);
    bool WindowChecked(int id) const;
    bool HandleOwnCommand(int id);
    std::optional<bool> OwnCommandChecked(int id) const;
    void ShowAbout();
    bool ShowDocumentTabs() const;
    void SetDocumentTabs(bool tabs);
    void ApplyDocumentTabs(bool tabs);
    // ---- the last build's diagnostics, the end of a build or a session ----
    struct BuildDiagnostic {
        int block = 0;  // the line of the BUILD tab
        SourceDiagnostic where;
    };
    static constexpr int kEndMessageMs = 10000;
    void CreateDiagnosticKeys();
    std::vector<BuildDiagnostic> BuildDiagnostics() const;
    void NoteBuildState();
    void GoToDiagnostic(int direction);
    void ScaleDocks(const QSize& to);
    // Each dock's share of the window's width and height, noted on the refresh timer while the
    // window is not smaller than when they were last noted.
    void NoteDockShares();
    void FocusPreviousPane();

    CBrisoltApp& m_app;
    CQtUserInterface& m_ui;
    IDocumentArea* m_documents = nullptr;
    QMdiArea* m_emptyArea = nullptr;
    std::vector<IWindowCommands*> m_parts;
    ShellHooks m_partHooks;
    std::function<void()> m_documentCheck;

    COutputPane* m_output = nullptr;
    QLabel* m_debugStatusPane = nullptr;
    QLabel* m_targetPane = nullptr;
    QLabel* m_linePane = nullptr;
    // CAP, NUM, OVR, SCRL.
    std::array<QLabel*, 4> m_indicators{};
    std::map<int, QDockWidget*> m_docks;
    std::map<int, QToolBar*> m_toolBars;  // by view-toggle command id
    std::map<int, QDockWidget*> m_dockToggles;
    std::map<int, QAction*> m_actions;  // first action of each command id
    std::vector<QAction*> m_allActions;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_recentFilesMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    std::vector<QAction*> m_windowListActions;
    QTimer* m_refresh = nullptr;
    bool m_docksSettled = false;
    int m_buildSeen = 0;         // the build state bits seen since the last build ended
    unsigned m_buildStarts = 0;  // the build state's starts when last looked at
    QString m_lastDebugStatus;
    std::map<int, QSizeF> m_dockShares;
    QSize m_sharesNotedAt;
    bool m_defaultSizes = true;  // no saved layout: the first show sets the docks' sizes
};
