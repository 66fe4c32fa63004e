/*
 * Provides the application icon, the version line and the small About box that shows both. The
 * icon comes from a compiled-in resource, so callers get it through one function that registers
 * the resource first.
 */
#include "writer/gui/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

static void InitKelvasparResources()
{
    // The resources live in a static library: nothing would pull them into the program.
    Q_INIT_RESOURCE(kelvaspar);
}

QIcon KelvasparIcon()
{
    // Registration has to come before the icon is opened, otherwise the ":/" path finds nothing;
    // repeating it on later calls does no harm.
    InitKelvasparResources();
    return QIcon(QStringLiteral(":/kelvaspar/kelvaspar.svg"));
}

QString CAboutDlg::VersionText()
{
    return QStringLiteral("Kelvaspar ver ") + QStringLiteral(KORVAN_VERSION);
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("100"));
    setWindowTitle(QStringLiteral("Kelvaspar Info"));
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("AboutIcon"));
    icon->setPixmap(KelvasparIcon().pixmap(48, 48));
    auto* text = new QLabel(VersionText());
    text->setObjectName(QStringLiteral("AboutText"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(12);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // Ties the window to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
