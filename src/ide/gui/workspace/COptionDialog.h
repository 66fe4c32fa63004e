#pragma once

#include "ide/COptionSheet.h"

#include <QDialog>

#include <array>

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QTabWidget;
struct WorkspaceDialogHooks;

// The project "Option" sheet (138): the General page (8609) with the compile style and backup
// type, and the Compiler (139), Asm (154) and Linker (153) pages with a tool path, its "..."
// chooser and the options. The widgets only show and edit the COptionSheet; OK hands it on.
class COptionDialog : public QDialog {
    Q_OBJECT
public:
    // The file type chosen last with each tool page's "...", kept from one opening to the next.
    using ToolFilters = std::array<QString, 3>;

    COptionDialog(CSettingsStore& settings, CWorkspace& workspace, IUserInterface& ui,
                  const WorkspaceDialogHooks& hooks, ToolFilters& lastFilters,
                  QWidget* parent = nullptr);

    QTabWidget* Pages() const { return m_pages; }

    void accept() override;

private:
    struct ToolPage {
        QString ToolchainProfile::*path;
        QString ToolchainProfile::*option;
        QLineEdit* pathEdit = nullptr;
        QLineEdit* optionEdit = nullptr;
        QString* lastFilter = nullptr;
    };

    QWidget* CreateGeneralPage();
    QWidget* CreateToolPage(ToolPage& page, const QString& id, const QString& pathLabel);
    void ChooseKeil();
    void ChooseTool(ToolPage& page);
    // The widgets from the sheet, after a style choice rewrote it.
    void ShowSheet();

    COptionSheet m_sheet;
    const WorkspaceDialogHooks& m_hooks;
    QTabWidget* m_pages;
    QButtonGroup* m_styles = nullptr;
    QButtonGroup* m_backups = nullptr;
    std::array<ToolPage, 3> m_tools{{
        {&ToolchainProfile::compilerPath, &ToolchainProfile::compilerOption},
        {&ToolchainProfile::asmPath, &ToolchainProfile::asmOption},
        {&ToolchainProfile::linkerPath, &ToolchainProfile::linkerOption},
    }};
};
