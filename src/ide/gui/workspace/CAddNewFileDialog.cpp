/*
 * Asks for one file name and passes it, trimmed, to the callback given at construction. OK reaches
 * the overridden accept through the virtual call, which keeps the dialog open while the name is
 * blank.
 */
#include "ide/gui/workspace/CAddNewFileDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

CAddNewFileDialog::CAddNewFileDialog(std::function<void(const QString& fileName)> add,
                                     QWidget* parent)
    : QDialog(parent),
      m_add(std::move(add)),
      m_fileName(new QLineEdit(this))
{
    setObjectName(QStringLiteral("152"));
    setWindowTitle(kCaption);
    m_fileName->setObjectName(QStringLiteral("fileName"));
    m_fileName->setMinimumWidth(fontMetrics().averageCharWidth() * 36);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("File name:"), m_fileName);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CAddNewFileDialog::accept()
{
    const QString name = m_fileName->text().trimmed();
    // Tested after trimming, so a name of spaces counts as empty.
    if (name.isEmpty()) {
        m_fileName->setFocus();
        return;
    }
    // Closes the dialog before the callback runs, so whatever m_add shows does not appear over a
    // dialog still open.
    QDialog::accept();
    m_add(name);
}
