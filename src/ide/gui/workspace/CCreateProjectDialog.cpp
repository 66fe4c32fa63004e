#include "ide/gui/workspace/CCreateProjectDialog.h"

#include "ide/gui/workspace/WorkspaceDialogHooks.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

CCreateProjectDialog::CCreateProjectDialog(const QString& location, bool library,
                                           CreateFunction create, const WorkspaceDialogHooks& hooks,
                                           QWidget* parent)
    : QDialog(parent),
      m_create(std::move(create)),
      m_hooks(hooks),
      m_name(new QLineEdit(this)),
      m_location(new QLineEdit(location, this)),
      m_makeLibrary(new QCheckBox(QStringLiteral("make LIB."), this))
{
    setObjectName(QStringLiteral("133"));
    setWindowTitle(kCaption);
    m_name->setObjectName(QStringLiteral("projectName"));
    m_location->setObjectName(QStringLiteral("location"));
    m_makeLibrary->setObjectName(QStringLiteral("makeLib"));
    m_makeLibrary->setChecked(library);
    m_makeLibrary->setEnabled(!library);
    FitLocation();

    auto* browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("chooseLocation"));
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, &CCreateProjectDialog::ChooseLocation);

    auto* grid = new QGridLayout;
    auto* nameLabel = new QLabel(QStringLiteral("Project name:"), this);
    nameLabel->setBuddy(m_name);
    auto* locationLabel = new QLabel(QStringLiteral("Location:"), this);
    locationLabel->setBuddy(m_location);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 2);
    grid->addWidget(locationLabel, 1, 0);
    grid->addWidget(m_location, 1, 1);
    grid->addWidget(browse, 1, 2);
    grid->addWidget(m_makeLibrary, 2, 1, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_name->setFocus();
}

void CCreateProjectDialog::ChooseLocation()
{
    const QString chosen =
        m_hooks.ChooseDirectory(this, QStringLiteral("Choose Directory"), m_location->text());
    if (!chosen.isEmpty()) {
        m_location->setText(QDir::toNativeSeparators(chosen));
        FitLocation();
    }
}

// Wide enough for 40 characters, or for the whole location up to 100 (a deep temporary
// directory is common): the path shows whole instead of scrolled.
void CCreateProjectDialog::FitLocation()
{
    const QFontMetrics metrics = m_location->fontMetrics();
    const int frame = 2 * m_location->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 12;
    const int text = metrics.horizontalAdvance(m_location->text()) + frame;
    const int chars = metrics.averageCharWidth();
    m_location->setMinimumWidth(std::clamp(text, chars * 40, chars * 100));
}

void CCreateProjectDialog::accept()
{
    m_result = m_create(m_name->text().trimmed(), m_location->text().trimmed(),
                        m_makeLibrary->isChecked());
    switch (m_result) {
    // The dialog stays open for another try, but m_result already holds NameMissing, and a Cancel
    // after this does not reset it.
    case CWorkspace::CreateResult::NameMissing:
        m_name->setFocus();
        return;
    case CWorkspace::CreateResult::Created:
        QDialog::accept();
        return;
    // Both close the dialog as rejected, just like Cancel, so a caller that needs the difference
    // must read Result().
    case CWorkspace::CreateResult::Abandoned:
    case CWorkspace::CreateResult::Failed:
        QDialog::reject();
        return;
    }
}
