/*
 * Builds the objects of the dialog program on the stack, loads the image if one is given, and then
 * either takes the screenshots or runs the dialog until it closes. The QApplication comes first
 * because Qt widgets need one, and the dialog comes last because it refers to the others and so is
 * destroyed before them.
 */
#include "writer/gui/KelvasparDialogMain.h"

#include "isp/CIspSerialPort.h"
#include "writer/CKelvasparApp.h"
#include "writer/gui/CKelvasparDlg.h"
#include "writer/gui/CKelvasparUi.h"
#include "writer/gui/DialogScreenshots.h"

#include <QApplication>
#include <QFileInfo>

int RunKelvasparDialog(int& argc, char** argv, const QString& image)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvaspar"));
    CKelvasparUi ui;
    CIspSerialPort port(ui);
    CKelvasparApp app(ui, port, CKelvasparProfile());
    CKelvasparDlg dialog(app, ui);
    if (!image.isEmpty()) {
        // A relative name is resolved here against the current working directory.
        app.Open(QFileInfo(image).absoluteFilePath());
    }
    const QString screenshots = qEnvironmentVariable("KELVASPAR_SCREENSHOTS");
    if (!screenshots.isEmpty()) {
        return GrabKelvasparScreenshots(dialog, screenshots) ? 0 : 1;
    }
    dialog.exec();
    return 0;
}
