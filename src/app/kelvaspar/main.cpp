// The flash writer. With operation options it runs headless; without, it opens its dialog.
#include "writer/KelvasparCommandLine.h"
#include "writer/KelvasparOptions.h"
#include "writer/gui/KelvasparDialogMain.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace {

// Whether the dialog can open: a platform was named or a display server is there.
bool DisplayAvailable()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const CKelvasparParse parse = ParseKelvasparArguments(arguments);
    if (parse.result == CKelvasparParse::EResult::NoOperation) {
        // Options without an operation on a machine without a display are a usage error, not
        // a dialog that cannot start.
        const bool options = std::any_of(arguments.begin(), arguments.end(),
                                         [](const QString& a) { return a.startsWith(u'-'); });
        if (options && !DisplayAvailable()) {
            std::fputs("kelvaspar: no operation given (and no display for the dialog)\n"
                       "Try 'kelvaspar --help' for more information.\n",
                       stderr);
            return 2;
        }
        return RunKelvasparDialog(argc, argv, parse.options.image);
    }
    QCoreApplication app(argc, argv);
    return RunKelvasparCommandLine(app.arguments().mid(1));
}
