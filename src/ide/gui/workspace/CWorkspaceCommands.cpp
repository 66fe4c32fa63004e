#include "ide/gui/workspace/CWorkspaceCommands.h"

#include "ide/CBrisoltApp.h"
#include "ide/CommandIds.h"
#include "ide/gui/workspace/CAddNewFileDialog.h"
#include "ide/gui/workspace/CCreateProjectDialog.h"
#include "ide/gui/workspace/CDeviceDialog.h"
#include "ide/gui/workspace/COptionDialog.h"

CWorkspaceCommands::CWorkspaceCommands(CBrisoltApp& app, QWidget* parent)
    : m_app(app),
      m_parent(parent)
{}

// True means the id belongs here, not that the work succeeded: a handler that gives up because no
// workspace is open, or because the user cancelled, still yields true. False leaves the id to the
// caller.
bool CWorkspaceCommands::HandleWindowCommand(int commandId)
{
    switch (commandId) {
    case CommandId::NewWorkspace:
        NewWorkspace();
        return true;
    case CommandId::OpenWorkspace:
        OpenWorkspace();
        return true;
    case CommandId::AddNewFile:
        AddNewFile();
        return true;
    case CommandId::AddFiles:
        AddFiles();
        return true;
    case CommandId::NewLibrary:
        NewLibrary();
        return true;
    case CommandId::ExistingLibrary:
        ExistingLibrary();
        return true;
    case CommandId::RemoveLibProject:
        m_app.Workspace().RemoveSelectedLibrary();
        return true;
    case CommandId::ProjectOption:
        ProjectOption();
        return true;
    case CommandId::Device:
        Device();
        return true;
    default:
        return false;
    }
}

// The callback holds the workspace by reference, which is fine because the dialog ends within this
// call. It passes the dialog's library flag on, whereas the one in NewLibrary drops it.
void CWorkspaceCommands::NewWorkspace()
{
    CWorkspace& workspace = m_app.Workspace();
    CCreateProjectDialog dialog(
        workspace.DefaultNewLocation(), false,
        [&workspace](const QString& name, const QString& location, bool library) {
            return workspace.NewWorkspace(name, location, library);
        },
        m_hooks, m_parent);
    m_hooks.Exec(dialog);
}

void CWorkspaceCommands::OpenWorkspace()
{
    CWorkspace& workspace = m_app.Workspace();
    if (workspace.IsOpen() && workspace.CloseWorkspace() != 0) {
        return;  // the user kept the debugger running or a document open
    }
    const QString path = m_hooks.OpenFile(m_parent, QStringLiteral("Open Workspace"), QString(),
                                          QtFileFilter(kWorkspaceFilter));
    if (!path.isEmpty()) {
        workspace.OpenWorkspaceFile(path);
    }
}

void CWorkspaceCommands::AddNewFile()
{
    CWorkspace& workspace = m_app.Workspace();
    if (!workspace.IsOpen()) {
        return;
    }
    CAddNewFileDialog dialog([&workspace](const QString& name) { workspace.AddNewFile(name); },
                             m_parent);
    m_hooks.Exec(dialog);
}

void CWorkspaceCommands::AddFiles()
{
    CWorkspace& workspace = m_app.Workspace();
    if (!workspace.IsOpen()) {
        return;
    }
    const QStringList paths =
        m_hooks.OpenFiles(m_parent, QStringLiteral("Insert Files into Project"),
                          workspace.Main().m_directory, QtFileFilter(kSourceFilter));
    // An empty list means the chooser was cancelled.
    if (!paths.isEmpty()) {
        workspace.AddFiles(paths);
    }
}

void CWorkspaceCommands::NewLibrary()
{
    CWorkspace& workspace = m_app.Workspace();
    if (!workspace.IsOpen()) {
        return;  // a library needs a main project to attach to
    }
    CCreateProjectDialog dialog(
        workspace.DefaultNewLocation(), true,
        [&workspace](const QString& name, const QString& location, bool) {
            return workspace.NewLibrary(name, location);
        },
        m_hooks, m_parent);
    m_hooks.Exec(dialog);
}

// Uses the same file filter as Open Workspace, but starts in the main project's directory and
// attaches the chosen file to the open workspace.
void CWorkspaceCommands::ExistingLibrary()
{
    CWorkspace& workspace = m_app.Workspace();
    if (!workspace.IsOpen()) {
        return;
    }
    const QString path =
        m_hooks.OpenFile(m_parent, QStringLiteral("Existing Library"), workspace.Main().m_directory,
                         QtFileFilter(kWorkspaceFilter));
    if (!path.isEmpty()) {
        workspace.AddExistingLibrary(path);
    }
}

// m_toolFilters lives in this object and is handed over by reference, so the filters outlast the
// dialog, which is destroyed on return.
void CWorkspaceCommands::ProjectOption()
{
    COptionDialog dialog(m_app.Settings(), m_app.Workspace(), m_app.Ui(), m_hooks, m_toolFilters,
                         m_parent);
    m_hooks.Exec(dialog);
}

void CWorkspaceCommands::Device()
{
    CDeviceDialog dialog(m_app.Settings(), m_app.Workspace(), m_app.Ui(), m_parent);
    m_hooks.Exec(dialog);
}
