#include "ide/gui/frame/CAboutDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QStyle>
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

int CAboutDialog::MinimumWidthForTitle(const QString& title, const QWidget* dialog)
{
    // The title bar's font is the window manager's; the application's bold font is a fair
    // stand-in, and three title-bar heights leave room for the icon and the close button.
    QFont font = QApplication::font();
    font.setBold(true);
    const int bar = dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QFontMetrics(font).horizontalAdvance(title) + 3 * std::max(bar, 24) + 24;
}

QString CAboutDialog::VersionText()
{
    // Takes the version from the application object, so it shows whatever was set there before the
    // call.
    return QStringLiteral("Korvan ver ") + QCoreApplication::applicationVersion();
}

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("Korvan Info"));
    // A box to read and close: no minimise or maximise buttons eating into the title bar.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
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
    // Wide enough for the title beside the window manager's icon and buttons.
    layout->addStrut(MinimumWidthForTitle(windowTitle(), this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
