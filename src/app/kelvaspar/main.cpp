// The flash writer. With operation options it runs headless; the dialog comes with the GUI.
#include "writer/KelvasparCommandLine.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunKelvasparCommandLine(app.arguments().mid(1));
}
