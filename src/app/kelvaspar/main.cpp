// The flash writer. With operation options it runs headless; without, it opens its dialog.
#include "writer/KelvasparCommandLine.h"
#include "writer/KelvasparOptions.h"
#include "writer/gui/KelvasparDialogMain.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const CKelvasparParse parse = ParseKelvasparArguments(arguments);
    if (parse.result == CKelvasparParse::EResult::NoOperation) {
        return RunKelvasparDialog(argc, argv, parse.options.image);
    }
    QCoreApplication app(argc, argv);
    return RunKelvasparCommandLine(app.arguments().mid(1));
}
