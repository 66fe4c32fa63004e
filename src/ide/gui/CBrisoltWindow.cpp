/*
 * Builds the user interface, the shell, the frame and its parts in order of dependence, then wires
 * them together. Parts that carry out commands are registered with the frame, while the hooks let
 * the shell query and refresh them. Start comes after construction, when the wiring is complete.
 */
#include "ide/gui/CBrisoltWindow.h"

#include "ide/CBrisoltApp.h"
#include "ide/FindResultLine.h"
#include "ide/gui/debug/CDebugWindowCommands.h"
#include "ide/gui/editor/CDocumentArea.h"
#include "ide/gui/find/CFindCommands.h"
#include "ide/gui/frame/CMainFrame.h"
#include "ide/gui/frame/COutputPane.h"
#include "ide/gui/frame/CQtUserInterface.h"
#include "ide/gui/workspace/CProjectView.h"
#include "ide/gui/workspace/CWorkspaceCommands.h"

#include <QScreen>

// The shell takes the user interface and the frame takes both, so these members must stay declared
// in this order.
CBrisoltWindow::CBrisoltWindow()
    : m_ui(std::make_unique<CQtUserInterface>()),
      m_app(std::make_unique<CBrisoltApp>(*m_ui)),
      m_frame(std::make_unique<CMainFrame>(*m_app, *m_ui))
{
    m_documents = new CDocumentArea(*m_app, m_frame.get());
    m_frame->SetDocumentArea(m_documents);
    m_frame->AddWindowCommands(m_documents);

    m_projectView = new CProjectView(*m_app);
    m_projectView->SetOpenDocument(
        [this](const QString& path) { m_documents->OpenDocument(path); });
    m_frame->SetDockContent(CMainFrame::DockProject, m_projectView);
    m_workspaceCommands = new CWorkspaceCommands(*m_app, m_frame.get());
    m_frame->AddWindowCommands(m_workspaceCommands);
    m_debugWindows = std::make_unique<CDebugWindowCommands>(*m_app, m_frame.get());
    // The frame's dock ids go straight into a switch over CDebugWindowCommands::DockId, so both
    // enums must use the same numbers. A mismatch would dock a null window.
    for (const int dock :
         {CMainFrame::DockMemory, CMainFrame::DockWatch, CMainFrame::DockDisassemble,
          CMainFrame::DockSfr, CMainFrame::DockRegisters}) {
        m_frame->SetDockContent(dock, m_debugWindows->Window(dock));
    }
    m_frame->AddWindowCommands(m_debugWindows.get());

    m_find = new CFindCommands(*m_app, m_frame.get());
    m_frame->AddWindowCommands(m_find);
    QObject::connect(m_find, &CFindCommands::RunningChanged, m_frame.get(),
                     [this] { m_frame->RefreshCommandStates(); });
    // A result line of a Find tab opens its file at its line.
    m_frame->OutputPane()->AddLineHandler([this](int tab, const QString& line) {
        // Returning false leaves the line unhandled here, as for tabs before the Find tabs and for
        // text such as the closing count.
        if (tab < IUserInterface::TabFind1) {
            return false;
        }
        const auto location = ParseFindResultLine(line);
        if (!location) {
            return false;
        }
        // Result lines count from 1 and the editor from 0, so a hit printed as (12) opens at index
        // 11.
        m_documents->OpenAtLine(location->path, location->line - 1);
        return true;
    });

    // These lambdas read the parts through this at each call, so they need the parts alive but
    // hold no copies.
    ShellHooks& hooks = m_frame->PartHooks();
    hooks.findRunning = [this] { return m_find->FindRunning(); };
    hooks.librarySelected = [this] { return m_projectView->LibrarySelected(); };
    hooks.fileViewChanged = [this] { m_projectView->Refresh(); };
    hooks.resetMainWindow = [this] { m_projectView->Refresh(); };
}

CBrisoltWindow::~CBrisoltWindow()
{
    // The frame and its parts go first: they still talk to the shell while they close.
    m_frame.reset();
    // Default member destruction would delete this object before the frame, which still holds a
    // pointer to it as a command handler. m_ui is left to go last.
    m_debugWindows.reset();
    m_app.reset();
}

void CBrisoltWindow::Start(const QStringList& files, const QString& systemDirectory)
{
    // Without a window manager (a bare X server) maximising does nothing: start at the screen's
    // size so the docks are not squeezed.
    if (const QScreen* screen = m_frame->screen()) {
        m_frame->setGeometry(screen->availableGeometry());
    }
    m_frame->showMaximized();
    m_app->Start(files, systemDirectory);
}
