#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class CBrisoltApp;
class CDebugWindowCommands;
class CDocumentArea;
class CFindCommands;
class CMainFrame;
class CProjectView;
class CQtUserInterface;
class CWorkspaceCommands;

// Brisolt's window put together: the Qt user interface, the shell (CBrisoltApp) reporting through
// it, the main frame on the shell's command map, and the parts that fill the frame (source
// documents, project tree and workspace dialogs, debug windows, Find in Files). The program and
// the window tests build it the same way. Parts are destroyed before the shell, the shell
// before the user interface. User-interface thread; a QApplication must exist.
class CBrisoltWindow {
public:
    CBrisoltWindow();
    ~CBrisoltWindow();
    CBrisoltWindow(const CBrisoltWindow&) = delete;
    CBrisoltWindow& operator=(const CBrisoltWindow&) = delete;

    // Shows the frame maximised and starts the shell: a ".tvp" argument opens that workspace,
    // another file argument is opened as a document.
    void Start(const QStringList& files, const QString& systemDirectory = QString());

    CQtUserInterface& Ui() { return *m_ui; }
    CBrisoltApp& App() { return *m_app; }
    CMainFrame& Frame() { return *m_frame; }
    CDocumentArea& Documents() { return *m_documents; }
    CProjectView& ProjectView() { return *m_projectView; }
    CWorkspaceCommands& WorkspaceCommands() { return *m_workspaceCommands; }
    CDebugWindowCommands& DebugWindows() { return *m_debugWindows; }
    CFindCommands& Find() { return *m_find; }

private:
    std::unique_ptr<CQtUserInterface> m_ui;
    std::unique_ptr<CBrisoltApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CDebugWindowCommands> m_debugWindows;
    // Owned by the frame (its widgets' children).
    CDocumentArea* m_documents = nullptr;
    CProjectView* m_projectView = nullptr;
    CWorkspaceCommands* m_workspaceCommands = nullptr;
    CFindCommands* m_find = nullptr;
};
