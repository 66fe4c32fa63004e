#include "ide/gui/workspace/COptionDialog.h"

#include "host/Paths.h"
#include "ide/gui/workspace/WorkspaceDialogHooks.h"
#include "settings/CompilerStyle.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kAllFilesFilter = QStringLiteral("All Files (*)");
const QString kToolFilter =
    QStringLiteral("EXE Files(*.EXE)|*.EXE|COM Files(*.COM)|*.COM|All Files(*.*)|*.*||");

// The box must already have a layout, since the button is added to it. The id is the sheet's own
// value for the choice, which lets ShowSheet find the button from the value and the click handlers
// use the id directly.
QRadioButton* AddRadio(QGroupBox* box, QButtonGroup* group, const QString& text,
                       const QString& name, int id)
{
    auto* button = new QRadioButton(text, box);
    button->setObjectName(name);
    group->addButton(button, id);
    box->layout()->addWidget(button);
    return button;
}

}  // namespace

// The hooks and the filters are used by reference after construction, so both must outlive the
// dialog.
COptionDialog::COptionDialog(CSettingsStore& settings, CWorkspace& workspace, IUserInterface& ui,
                             const WorkspaceDialogHooks& hooks, ToolFilters& lastFilters,
                             QWidget* parent)
    : QDialog(parent),
      m_sheet(settings, workspace, ui),
      m_hooks(hooks),
      m_pages(new QTabWidget(this))
{
    for (std::size_t i = 0; i < m_tools.size(); ++i) {
        // Points into the caller's array, so the filter last used for a tool can outlast this
        // dialog. Both arrays share one order: 0 compiler, 1 assembler, 2 linker.
        m_tools[i].lastFilter = &lastFilters[i];
    }
    setObjectName(QStringLiteral("138"));
    setWindowTitle(COptionSheet::kCaption);
    m_sheet.Open();
    m_pages->setObjectName(QStringLiteral("OptionPages"));
    m_pages->addTab(CreateGeneralPage(), QStringLiteral("General"));
    m_pages->addTab(
        CreateToolPage(m_tools[0], QStringLiteral("139"), QStringLiteral("Compiler Path")),
        QStringLiteral("Compiler"));
    m_pages->addTab(CreateToolPage(m_tools[1], QStringLiteral("154"), QStringLiteral("Asm Path")),
                    QStringLiteral("Asm"));
    m_pages->addTab(
        CreateToolPage(m_tools[2], QStringLiteral("153"), QStringLiteral("Linker Path")),
        QStringLiteral("Linker"));
    // Has to follow the creation of all pages, because it uses both button groups and the edits of
    // each tool.
    ShowSheet();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addWidget(buttons);
}

QWidget* COptionDialog::CreateGeneralPage()
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("8609"));

    auto* styleBox = new QGroupBox(QStringLiteral("Compile type"), page);
    styleBox->setLayout(new QVBoxLayout);
    // Disabling the classic button only stops clicks: ShowSheet can still check it when the sheet
    // holds that style.
    m_styles = new QButtonGroup(page);
    // Style 1 comes only from option.ini, a workspace file or the macro command SetCompiler.
    AddRadio(styleBox, m_styles, QStringLiteral("Classic style"), QStringLiteral("classicStyle"),
             kStyleClassic)
        ->setEnabled(false);
    AddRadio(styleBox, m_styles, QStringLiteral("New style"), QStringLiteral("newStyle"),
             kStyleNew);
    AddRadio(styleBox, m_styles, QStringLiteral("KEIL"), QStringLiteral("keil"), kStyleKeil);
    // idClicked is not emitted by setChecked, so ShowSheet cannot start a choice by itself. It
    // does fire for a click on the button already checked, so the directory can be chosen again by
    // clicking the same style.
    connect(m_styles, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == kStyleNew) {
            m_sheet.ChooseNewStyle();
            ShowSheet();
        } else if (id == kStyleKeil) {
            ChooseKeil();
        }
    });

    auto* backupBox = new QGroupBox(QStringLiteral("Backup type"), page);
    backupBox->setLayout(new QVBoxLayout);
    m_backups = new QButtonGroup(page);
    AddRadio(backupBox, m_backups, QStringLiteral("Nothing"), QStringLiteral("backupNothing"),
             kBackupNothing);
    AddRadio(backupBox, m_backups, QStringLiteral("Backup Output only"),
             QStringLiteral("backupOutputOnly"), kBackupOutput);
    AddRadio(backupBox, m_backups, QStringLiteral("Backup All"), QStringLiteral("backupAll"),
             kBackupAll);
    connect(m_backups, &QButtonGroup::idClicked, this,
            [this](int id) { m_sheet.SetBackupType(id); });

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(styleBox, 1, Qt::AlignTop);
    layout->addWidget(backupBox, 1, Qt::AlignTop);
    return page;
}

// The handlers keep a reference to the tool, so it must be an element of m_tools and not a
// temporary. Its path and option are member pointers that select which fields of the sheet's tools
// this page edits, so one function serves all three pages.
QWidget* COptionDialog::CreateToolPage(ToolPage& tool, const QString& id, const QString& pathLabel)
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(id);
    tool.pathEdit = new QLineEdit(page);
    tool.pathEdit->setObjectName(QStringLiteral("path"));
    // Wide enough for the New-style options of the usual installation without scrolling.
    tool.pathEdit->setMinimumWidth(
        fontMetrics().horizontalAdvance(
            QStringLiteral("--debug -I C:\\KORVAN\\INCLUDE_NEW -L C:\\KORVAN\\LIB\\BUILD\\SMALL")) +
        fontMetrics().averageCharWidth() * 6);
    tool.optionEdit = new QLineEdit(page);
    tool.optionEdit->setObjectName(QStringLiteral("options"));
    auto* browse = new QToolButton(page);
    browse->setObjectName(QStringLiteral("browse"));
    browse->setText(QStringLiteral("..."));

    // textEdited reports typing only, not setText; code that sets the text must update the sheet
    // itself.
    connect(tool.pathEdit, &QLineEdit::textEdited, this,
            [this, &tool](const QString& text) { m_sheet.Tools().*tool.path = text; });
    connect(tool.optionEdit, &QLineEdit::textEdited, this,
            [this, &tool](const QString& text) { m_sheet.Tools().*tool.option = text; });
    connect(browse, &QToolButton::clicked, this, [this, &tool] { ChooseTool(tool); });

    auto* grid = new QGridLayout(page);
    auto* pathText = new QLabel(pathLabel, page);
    // One label width on every page, so the edits do not move when the pages are switched.
    pathText->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Compiler Path")) +
                              fontMetrics().averageCharWidth());
    pathText->setBuddy(tool.pathEdit);
    auto* optionText = new QLabel(QStringLiteral("Options"), page);
    optionText->setBuddy(tool.optionEdit);
    grid->addWidget(pathText, 0, 0);
    grid->addWidget(tool.pathEdit, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(optionText, 1, 0);
    grid->addWidget(tool.optionEdit, 1, 1, 1, 2);
    // The empty third row takes the spare height and keeps the two edit rows at the top.
    grid->setRowStretch(2, 1);
    return page;
}

void COptionDialog::ChooseKeil()
{
    const QString directory = m_hooks.ChooseDirectory(
        this, QStringLiteral("Choose Keil Binary Directory"), Host::DefaultKeilDirectory());
    // The answer is passed on even when it is empty; the sheet decides what that means.
    m_sheet.ChooseKeil(directory);
    // The click has already checked the button, so this refresh moves the mark to the style the
    // sheet really holds and shows its tool paths and options.
    ShowSheet();
}

void COptionDialog::ChooseTool(ToolPage& tool)
{
    const QString current = tool.pathEdit->text();
    const QString start = current.isEmpty() ? QString() : Host::DirectoryOf(current);
    // The tools of this host have no ".exe": the chooser starts on every file until the user
    // picks another filter.
    if (tool.lastFilter != nullptr && tool.lastFilter->isEmpty()) {
        *tool.lastFilter = kAllFilesFilter;
    }
    const QString chosen =
        m_hooks.OpenFile(this, QString(), start, QtFileFilter(kToolFilter), tool.lastFilter);
    if (chosen.isEmpty()) {
        return;
    }
    tool.pathEdit->setText(chosen);
    m_sheet.Tools().*tool.path = chosen;
}

void COptionDialog::ShowSheet()
{
    // A value without a button yields null, and the present mark then stays.
    if (QAbstractButton* style = m_styles->button(m_sheet.Style())) {
        style->setChecked(true);
    }
    if (QAbstractButton* backup = m_backups->button(m_sheet.BackupType())) {
        backup->setChecked(true);
    }
    for (ToolPage& tool : m_tools) {
        tool.pathEdit->setText(m_sheet.Tools().*tool.path);
        // setText leaves the cursor at the end, which would scroll a long path so that its
        // beginning is hidden.
        tool.pathEdit->setCursorPosition(0);
        tool.optionEdit->setText(m_sheet.Tools().*tool.option);
        tool.optionEdit->setCursorPosition(0);
    }
}

void COptionDialog::accept()
{
    // The fields need no reading here, as the sheet already holds every edit.
    m_sheet.Ok();
    QDialog::accept();
}
