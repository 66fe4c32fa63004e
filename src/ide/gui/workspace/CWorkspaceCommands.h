#pragma once

#include "ide/gui/IWindowCommands.h"
#include "ide/gui/workspace/COptionDialog.h"
#include "ide/gui/workspace/WorkspaceDialogHooks.h"

class CBrisoltApp;
class QWidget;

// The workspace's window commands: New Workspace and New Library ("Create Project"), Open
// Workspace, Add New File, Add Files, Existing Library, Remove Lib project, the Option sheet
// and the Device dialog. The dialogs collect the input; the workspace, the settings store and
// the device selection of the application do the work. User-interface thread.
class CWorkspaceCommands : public IWindowCommands {
public:
    static inline const QString kWorkspaceFilter =
        QStringLiteral("TVP Files(*.TVP)|*.TVP|All Files(*.*)|*.*|");
    static inline const QString kSourceFilter =
        QStringLiteral("*.C,*.ASM,*.H|*.C;*.ASM;*.H|All Files(*.*)|*.*||");

    CWorkspaceCommands(CBrisoltApp& app, QWidget* parent);

    // How dialogs are run and files chosen (tests answer them without a nested event loop).
    void SetDialogHooks(WorkspaceDialogHooks hooks) { m_hooks = std::move(hooks); }

    bool HandleWindowCommand(int commandId) override;

private:
    void NewWorkspace();
    void OpenWorkspace();
    void AddNewFile();
    void AddFiles();
    void NewLibrary();
    void ExistingLibrary();
    void ProjectOption();
    void Device();

    CBrisoltApp& m_app;
    QWidget* m_parent;
    WorkspaceDialogHooks m_hooks;
    COptionDialog::ToolFilters m_toolFilters;
};
