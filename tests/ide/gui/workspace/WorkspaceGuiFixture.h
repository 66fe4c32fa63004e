#pragma once

#include "TestEnvironment.h"
#include "ide/CBrisoltApp.h"
#include "ide/gui/workspace/CProjectView.h"
#include "ide/gui/workspace/CWorkspaceCommands.h"
#include "seam/CHeadlessUi.h"

#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

// Brisolt without its frame, with the project view and the workspace commands wired the way the
// main window wires them, in a temporary directory holding a copy of the sample workspace.
// Dialogs run through `onDialog`, which fills them in and closes them while they are shown.
class WorkspaceGuiTest : public testing::Test {
protected:
    WorkspaceGuiTest();
    ~WorkspaceGuiTest() override;

    // The sample "demo" copied into <tmp>/demo/; returns its directory (with the separator).
    QString CopySample();
    // Opens the copied sample workspace.
    void OpenSample();
    // Runs a command through the command map, as a menu click does.
    bool Run(int commandId) { return m_app.Commands().Execute(commandId); }
    // The tree item of a node path from the root ("demo", "Source Files", "main.c").
    QTreeWidgetItem* Item(const QStringList& path) const;
    // Child texts of a tree item.
    static QStringList Texts(const QTreeWidgetItem* item);
    // Selects an item as a click does (it becomes the current item).
    void Select(QTreeWidgetItem* item);
    void DoubleClick(QTreeWidgetItem* item);
    // Sets the text of a dialog's line edit as typing does.
    static void Type(QWidget* root, const QString& objectName, const QString& text);
    // Clicks a button (found by object name) of a dialog.
    static void Click(QWidget* root, const QString& objectName);

    QString SystemDir() const { return m_tmp.path() + "/sys/"; }

    QTemporaryDir m_tmp;
    CHeadlessUi m_ui;
    CBrisoltApp m_app{m_ui};
    CProjectView m_view{m_app};
    CWorkspaceCommands m_commands{m_app, nullptr};
    QStringList m_opened;  // documents opened through the hooks, in order
    std::function<void(QDialog& dialog)> onDialog;
    WorkspaceDialogHooks m_dialogHooks;
};
