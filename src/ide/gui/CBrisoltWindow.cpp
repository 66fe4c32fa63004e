#include "ide/gui/CBrisoltWindow.h"

#include "ide/CBrisoltApp.h"
#include "ide/gui/editor/CDocumentArea.h"
#include "ide/gui/frame/CMainFrame.h"
#include "ide/gui/frame/CQtUserInterface.h"
#include "ide/gui/workspace/CProjectView.h"
#include "ide/gui/workspace/CWorkspaceCommands.h"

#include <QScreen>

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
    ShellHooks& hooks = m_frame->PartHooks();
    hooks.librarySelected = [this] { return m_projectView->LibrarySelected(); };
    hooks.fileViewChanged = [this] { m_projectView->Refresh(); };
    hooks.resetMainWindow = [this] { m_projectView->Refresh(); };
}

CBrisoltWindow::~CBrisoltWindow()
{
    // The frame and its parts go first: they still talk to the shell while they close.
    m_frame.reset();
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
