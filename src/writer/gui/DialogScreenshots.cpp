/*
 * Walks the program's dialogs in a fixed order, main dialog, setting pages, About box, and saves a
 * picture of each through one helper that shows a window, lets it settle and grabs it. The setting
 * dialog belongs to the main one and is reached through it, so the main dialog stays open until
 * the last grab. One flag gathers the results of all saves.
 */
#include "writer/gui/DialogScreenshots.h"

#include "writer/gui/CAboutDlg.h"
#include "writer/gui/CKelvasparDlg.h"
#include "writer/gui/CSettingDlg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QThread>

namespace {

// Lets the window be mapped, laid out and painted before it is grabbed.
void Settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        // Each round gives the event loop at most 20 ms, and the short sleep keeps the wait from
        // spinning.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

bool Grab(QWidget& widget, const QString& path)
{
    widget.show();
    Settle(200);
    return widget.grab().save(path);
}

QString FileName(QString name)
{
    return name.replace(u' ', u'-');
}

}  // namespace

bool GrabKelvasparScreenshots(CKelvasparDlg& dialog, const QString& directory)
{
    QDir().mkpath(directory);
    const QDir dir(directory);
    bool ok = Grab(dialog, dir.filePath(QStringLiteral("kelvaspar-main.png")));

    dialog.OpenSettingDialog();
    // Fetched after OpenSettingDialog(), since the loop needs the dialog that call opens.
    CSettingDlg* settings = dialog.SettingDialog();
    for (int page = 0; page < settings->Sheet()->count(); ++page) {
        settings->Sheet()->setCurrentIndex(page);
        const QString name = QStringLiteral("kelvaspar-setting-%1-%2.png")
                                 .arg(page + 1)
                                 .arg(FileName(settings->Sheet()->tabText(page)));
        // Grab() stands left of && so that a failed save doesn't skip the remaining pages.
        ok = Grab(*settings, dir.filePath(name)) && ok;
    }
    settings->reject();

    CAboutDlg about(&dialog);
    ok = Grab(about, dir.filePath(QStringLiteral("kelvaspar-about.png"))) && ok;
    about.reject();
    dialog.reject();
    return ok;
}
