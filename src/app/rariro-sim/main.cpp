#include "exec/SimExecMode.h"
#include "server/RunServer.h"
#include "server/ServerOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

void PrintError(const QString& message)
{
    std::fprintf(stderr, "rariro-sim: %s\n", qPrintable(message));
}

// The serving mode (--link or --tty) has its own option parser and signal handling.
bool WantsServer(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--link" || arg == "--tty" || arg.starts_with("--link=") ||
            arg.starts_with("--tty=")) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (WantsServer(argc, argv)) {
        return Sim::RunServerFromArguments(std::vector<std::string>(argv + 1, argv + argc));
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("rariro-sim");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QString("Simulator of the Rariro52 hardware.\n\nServing mode:\n") +
        QString::fromStdString(Sim::ServerUsage()));
    parser.addHelpOption();
    const QCommandLineOption exec("exec", "Run FILE.hex from reset and print the state.",
                                  "FILE.hex");
    const QCommandLineOption maxInstructions("max-instructions", "Stop after N instructions.", "N");
    const QCommandLineOption stopOnIdle("stop-on-idle", "Stop before an SJMP to itself (80 FE).");
    const QCommandLineOption dump("dump", "What to print: iram, xdata:XXXX-YYYY, comma-separated.",
                                  "LIST");
    parser.addOptions({exec, maxInstructions, stopOnIdle, dump});
    if (!parser.parse(QCoreApplication::arguments())) {
        PrintError(parser.errorText());
        return 2;
    }
    if (parser.isSet("help")) {
        parser.showHelp(0);
    }
    if (!parser.isSet(exec)) {
        PrintError("nothing to do: give --exec FILE.hex, --link PATH or --tty DEVICE (see --help)");
        return 2;
    }

    Sim::CExecOptions options;
    options.hexPath = parser.value(exec).toStdString();
    options.stopOnIdle = parser.isSet(stopOnIdle);
    if (parser.isSet(maxInstructions)) {
        bool ok = false;
        options.maxInstructions = parser.value(maxInstructions).toULongLong(&ok);
        if (!ok) {
            PrintError("bad --max-instructions: " + parser.value(maxInstructions));
            return 2;
        }
    }
    std::string error;
    if (parser.isSet(dump) &&
        !Sim::ParseDumpList(parser.value(dump).toStdString(), options.dumps, error)) {
        PrintError(QString::fromStdString(error));
        return 2;
    }

    std::string out;
    const int status = Sim::RunExec(options, out, error);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!error.empty()) {
        PrintError(QString::fromStdString(error));
    }
    return status;
}
