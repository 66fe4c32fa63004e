/*
 * Chooses between printing the help, serving as the emulator on a line and running one program to
 * print its final state. The raw arguments are searched first, for help and then for a serving
 * option, and only program mode goes on to create a QCoreApplication and use Qt's parser. Usage
 * errors of both modes end in UsageError with status 2; the other exit codes come from the mode
 * that ran.
 */
#include "RariroSimUsage.h"
#include "exec/SimExecMode.h"
#include "server/RunServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

void PrintError(const QString& message)
{
    // Trimmed because the format adds its own line break.
    std::fprintf(stderr, "rariro-sim: %s\n", qPrintable(message.trimmed()));
}

int UsageError(const QString& message)
{
    PrintError(message);
    std::fputs("Try 'rariro-sim --help' for more information.\n", stderr);
    return 2;
}

// Skips argv[0] and looks at every argument, so the position of the option does not matter.
bool HasArgument(int argc, char** argv, bool (*matches)(std::string_view))
{
    for (int i = 1; i < argc; ++i) {
        if (matches(argv[i])) {
            return true;
        }
    }
    return false;
}

// The serving mode (--link or --tty) has its own option parser and signal handling.
bool IsServerOption(std::string_view arg)
{
    return arg == "--link" || arg == "--tty" || arg.starts_with("--link=") ||
           arg.starts_with("--tty=");
}

bool IsHelpOption(std::string_view arg)
{
    return arg == "--help" || arg == "-h";
}

}  // namespace

int main(int argc, char** argv)
{
    if (HasArgument(argc, argv, IsHelpOption)) {
        std::fputs(RariroSimUsage().c_str(), stdout);
        return 0;
    }
    // This has to come before the parser below, which does not know --link and --tty and would
    // reject them.
    if (HasArgument(argc, argv, IsServerOption)) {
        std::string error;
        const int status =
            Sim::RunServerFromArguments(std::vector<std::string>(argv + 1, argv + argc), error);
        // Only for status 2 is the error text printed here, together with the hint at --help.
        return status == 2 ? UsageError(QString::fromStdString(error)) : status;
    }
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption exec("exec", {}, "FILE.hex");
    const QCommandLineOption maxInstructions("max-instructions", {}, "N");
    const QCommandLineOption stopOnIdle("stop-on-idle");
    const QCommandLineOption dump("dump", {}, "LIST");
    parser.addOptions({exec, maxInstructions, stopOnIdle, dump});
    // parse() reports a failure to the caller, where process() would print its own message and
    // exit with its own status.
    if (!parser.parse(QCoreApplication::arguments())) {
        return UsageError(parser.errorText());
    }
    if (!parser.isSet(exec)) {
        return UsageError("nothing to do: give --exec FILE.hex, --link PATH or --tty DEVICE");
    }

    Sim::CExecOptions options;
    options.hexPath = parser.value(exec).toStdString();
    options.stopOnIdle = parser.isSet(stopOnIdle);
    // Without the option the default of CExecOptions stays in force.
    if (parser.isSet(maxInstructions)) {
        bool ok = false;
        options.maxInstructions = parser.value(maxInstructions).toULongLong(&ok);
        // Text that is not wholly a number, such as "10x", is refused and not cut down to 10.
        if (!ok) {
            return UsageError("bad --max-instructions: " + parser.value(maxInstructions));
        }
    }
    std::string error;
    if (parser.isSet(dump) &&
        !Sim::ParseDumpList(parser.value(dump).toStdString(), options.dumps, error)) {
        return UsageError(QString::fromStdString(error));
    }

    std::string out;
    const int status = Sim::RunExec(options, out, error);
    // The output is written before the status is looked at, so whatever a failed run produced
    // still appears. It goes to standard output and the error to standard error.
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!error.empty()) {
        PrintError(QString::fromStdString(error));
    }
    return status;
}
