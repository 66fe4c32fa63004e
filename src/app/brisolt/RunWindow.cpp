/*
 * Starts the windowed IDE and runs its event loop until exit. Two environment variables hook in
 * before the loop starts: each waits through WhenShown for the frame to be exposed, then reports
 * or saves a picture and ends the loop with its exit code.
 */
#include "RunWindow.h"

#include "ide/gui/CBrisoltWindow.h"
#include "ide/gui/frame/CMainFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

// Runs `done` once the window is on the screen and the events of showing it are handled.
void WhenShown(CMainFrame& frame, int settleMs, std::function<void()> done)
{
    // Parented to the frame, so the timer goes with it if the window closes before it was ever
    // exposed.
    auto* poll = new QTimer(&frame);
    QObject::connect(poll, &QTimer::timeout, &frame, [poll, &frame, settleMs, done] {
        // The native window handle is null until the frame has been created on the platform, so it
        // is tested first.
        if (frame.windowHandle() == nullptr || !frame.windowHandle()->isExposed()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        QTimer::singleShot(settleMs, &frame, done);
    });
    // A zero interval fires whenever the event loop has no other events waiting.
    poll->start(0);
}

}  // namespace

int RunWindow(int& argc, char** argv, const QStringList& files)
{
    // Started before QApplication so that the printed time includes its construction.
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brisolt"));
    QApplication::setApplicationVersion(QStringLiteral(KORVAN_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/frame/icons/korvan.svg")));

    CBrisoltWindow window;
    CMainFrame& frame = window.Frame();
    window.Start(files);

    if (qEnvironmentVariableIntValue("KORVAN_EXIT_WHEN_SHOWN") != 0) {
        WhenShown(frame, 0, [&sinceMain] {
            std::printf("shown %lld ms\n", static_cast<long long>(sinceMain.elapsed()));
            std::fflush(stdout);
            QApplication::exit(0);
        });
    }
    if (const QString picture = qEnvironmentVariable("KORVAN_SCREENSHOT"); !picture.isEmpty()) {
        // The 500 ms leave time for late painting before the grab.
        WhenShown(frame, 500, [&frame, picture] {
            const bool saved = frame.grab().save(picture);
            std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "cannot save",
                         qPrintable(picture));
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return QApplication::exec();
}
