// The IDE. Without options it opens the main window (a ".tvp" argument opens that workspace);
// `--batch FILE.MAC` runs a macro without a window; `--build WORKSPACE.tvp` builds without one;
// `--dap` serves a debug adapter on stdio.
#include "BrisoltUsage.h"
#include "RunWindow.h"
#include "dap/DapFrontEnd.h"
#include "host/DisplayCheck.h"
#include "ide/CBatchFrontEnd.h"
#include "ide/CBuildFrontEnd.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// The front end is chosen before any application object exists: the window needs a
// QApplication, the batch run and the adapter must work without a display.
QStringList ArgumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

int UsageError(const QString& message)
{
    std::fprintf(stderr, "brisolt: %s\nTry 'brisolt --help' for more information.\n",
                 qPrintable(message));
    return BatchFrontEnd::kExitUsage;
}

int RunBatch(int& argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    QString error;
    const auto options = BatchFrontEnd::Parse(arguments, &error);
    if (!options) {
        return UsageError(error);
    }
    return BatchFrontEnd::Run(*options);
}

int RunBuild(int& argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    const auto options = BuildFrontEnd::Parse(app.arguments().mid(1), &error);
    if (!options) {
        return UsageError(error);
    }
    return BuildFrontEnd::Run(*options);
}

}  // namespace

int main(int argc, char** argv)
{
    const QStringList arguments = ArgumentsOf(argc, argv);
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::fputs(BrisoltUsage(), stdout);
        return BatchFrontEnd::kExitOk;
    }
    if (arguments.contains(QStringLiteral("--batch"))) {
        return RunBatch(argc, argv);
    }
    if (arguments.contains(QStringLiteral("--build"))) {
        return RunBuild(argc, argv);
    }
    if (arguments.contains(QStringLiteral("--dap"))) {
        QCoreApplication app(argc, argv);
        return Dap::Run(app.arguments().mid(1));
    }
    for (const QString& argument : arguments) {
        if (argument.startsWith(QStringLiteral("--"))) {
            return UsageError(QStringLiteral("unknown option %1").arg(argument));
        }
    }
    if (!Host::DisplayAvailable(arguments)) {
        std::fputs("brisolt: no display found (DISPLAY and WAYLAND_DISPLAY are not set), so the "
                   "window cannot open.\nWithout a display, run a macro with 'brisolt --batch "
                   "FILE.MAC' or serve the debug adapter with 'brisolt --dap'; 'brisolt --help' "
                   "lists the options.\n",
                   stderr);
        return BatchFrontEnd::kExitUsage;
    }
    return RunWindow(argc, argv, arguments);
}
