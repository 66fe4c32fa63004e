#include "ide/gui/frame/CAboutDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

// Where the package puts the user guide.
QString CAboutDialog::GuidePath()
{
    return QStringLiteral("/usr/share/doc/korvan/user-guide.md");
}

QString CAboutDialog::VersionText()
{
    return QStringLiteral("Korvan ver ") + QCoreApplication::applicationVersion();
}

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("Korvan Info"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/frame/icons/korvan.svg")).pixmap(32, 32));
    auto* text = new QLabel(VersionText(), this);
    text->setObjectName(QStringLiteral("AboutVersion"));
    auto* guide = new QLabel(QStringLiteral("User guide: <a href=\"%1\">%2</a>")
                                 .arg(QUrl::fromLocalFile(GuidePath()).toString(), GuidePath()),
                             this);
    guide->setObjectName(QStringLiteral("AboutGuide"));
    guide->setOpenExternalLinks(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(12);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(guide);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
