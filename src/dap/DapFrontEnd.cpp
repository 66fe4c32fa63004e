/*
 * Runs the debug adapter from argument check to shutdown. Messages from the client travel from the
 * channel's reader through the event loop to the adapter, and replies and printed text go back
 * through the channel's Send. The loop ends when the adapter reports that it has finished or the
 * input ends. Objects are created and callbacks cleared in an order that keeps each callback's
 * target alive while it can be called.
 */
#include "dap/DapFrontEnd.h"

#include "dap/CDapAdapter.h"
#include "dap/CDapChannel.h"
#include "dap/CDapUi.h"
#include "dap/DapMessages.h"
#include "host/StandardStreams.h"
#include "ide/CBrisoltApp.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>

namespace Dap {

QString Usage()
{
    return QStringLiteral(
        "Usage: brisolt --dap [--dap-log FILE]\n"
        "Serves the Debug Adapter Protocol on standard input and output (for VS Code and other\n"
        "DAP clients) until the client disconnects.\n"
        "  --dap-log FILE   also write every message in and out to FILE\n");
}

int Run(const QStringList& arguments)
{
    QString logPath;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--dap") {
            continue;
        }
        // As the last argument, --dap-log has no file name and falls through to the usage error.
        if (arguments[i] == u"--dap-log" && i + 1 < arguments.size()) {
            logPath = arguments[++i];
            continue;
        }
        std::fprintf(stderr, "brisolt: unknown argument %s\n%s", qPrintable(arguments[i]),
                     qPrintable(Usage()));
        return 2;
    }
    // Standard output carries the protocol alone: anything else printed goes to standard error.
    const Host::CProtocolStdio stdio;
    QEventLoop loop;
    // The loop is also the channel's context object, so posted frames wait until exec runs.
    CDapChannel channel(stdio.Input(), stdio.Output(), &loop);
    if (!logPath.isEmpty() && !channel.OpenLog(logPath)) {
        std::fprintf(stderr, "brisolt: cannot write the protocol log %s\n", qPrintable(logPath));
        return 2;
    }
    CDapUi ui;
    const auto send = [&channel](const QJsonObject& message) { channel.Send(message); };
    ui.SetOutput([send](CDapUi::Stream stream, const QString& text) {
        const char* category = stream == CDapUi::Stream::Build   ? "stdout"
                               : stream == CDapUi::Stream::Debug ? "console"
                                                                 : "important";
        send(DapMessages::Event(QStringLiteral("output"),
                                {{"category", category}, {"output", text}}));
    });
    int code = 0;
    {
        // The application and the adapter sit in an inner scope so that they are destroyed while
        // the interface and the channel they use still exist.
        CBrisoltApp app(ui);
        app.Start({});
        CDapAdapter adapter(app, send);
        ui.SetStatusChanged([&adapter](const QString& text) { adapter.PostStatus(text); });
        ui.SetTitleChanged([&adapter](const QString& text) { adapter.PostTitle(text); });
        adapter.SetFinished([&loop] { loop.quit(); });
        channel.Start([&adapter](const DapFraming::Frame& frame) { adapter.OnFrame(frame); },
                      [&loop] { loop.quit(); });
        loop.exec();
        // Both callbacks refer to the adapter, so they are cleared before it is destroyed. The
        // output callback stays until after the scope, because stopping the channel ends only its
        // reading and late text can still be sent.
        ui.SetStatusChanged({});
        ui.SetTitleChanged({});
        app.RequestExit();
        channel.Stop();
    }
    ui.SetOutput({});
    return code;
}

}  // namespace Dap
