#pragma once

#include "workspace/CWorkspace.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
struct WorkspaceDialogHooks;

// "Create Project": the project's name, its location with a "..." directory chooser, and
// "make LIB.". OK hands them to `create` (a new workspace or a new library); when that answers
// that the name is missing, the dialog stays open.
class CCreateProjectDialog : public QDialog {
    Q_OBJECT
public:
    using CreateFunction = std::function<CWorkspace::CreateResult(
        const QString& name, const QString& location, bool makeLibrary)>;

    static inline const QString kCaption = QStringLiteral("Create Project");

    // A library always is one: "make LIB." is then checked and cannot be cleared.
    CCreateProjectDialog(const QString& location, bool library, CreateFunction create,
                         const WorkspaceDialogHooks& hooks, QWidget* parent = nullptr);

    CWorkspace::CreateResult Result() const { return m_result; }

    void accept() override;

private:
    void ChooseLocation();
    void FitLocation();

    CreateFunction m_create;
    const WorkspaceDialogHooks& m_hooks;
    QLineEdit* m_name;
    QLineEdit* m_location;
    QCheckBox* m_makeLibrary;
    CWorkspace::CreateResult m_result = CWorkspace::CreateResult::Abandoned;
};
