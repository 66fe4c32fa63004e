// The flash writer. With operation options it runs headless; without, it opens its dialog.
#include "host/DisplayCheck.h"
#include "writer/KelvasparCommandLine.h"
#include "writer/KelvasparOptions.h"
#include "writer/gui/KelvasparDialogMain.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // Decoded by hand because no application object exists yet; which front end runs is decided
    // first.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const CKelvasparParse parse = ParseKelvasparArguments(arguments);
    // NoOperation alone leads to the dialog. Any other result goes to the command line runner,
    // which is given the arguments again and not this parse.
    if (parse.result == CKelvasparParse::EResult::NoOperation) {
        if (!Host::DisplayAvailable(arguments)) {
            std::fputs("kelvaspar: no display found (DISPLAY and WAYLAND_DISPLAY are not set), so "
                       "the dialog cannot open.\nWithout a display, give an operation on the "
                       "command line, for example 'kelvaspar --port simulator --auto image.hex'; "
                       "'kelvaspar --help' lists the options.\n",
                       stderr);
            return 2;
        }
        // The dialog gets argc and argv themselves, so no QCoreApplication may be created before
        // this branch: a process can hold one application object.
        return RunKelvasparDialog(argc, argv, parse.options.image);
    }
    QCoreApplication app(argc, argv);
    return RunKelvasparCommandLine(app.arguments().mid(1));
}
