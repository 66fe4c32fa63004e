/*
 * Picks one of three jobs from the raw arguments and turns its result into the exit status. A help
 * option wins over everything else, then --link or --tty hands the whole argument list to the
 * server, and what remains is the program run of --exec. For that run main fills one
 * Sim::CExecOptions, checking values on the way, and passes it to Sim::RunExec. A value that fails
 * its check ends in UsageError before anything is run.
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
    // Trimmed because the format adds the line break itself; a message that brings its own would
    // leave an empty line.
    std::fprintf(stderr, "rariro-sim: %s\n", qPrintable(message.trimmed()));
}

int UsageError(const QString& message)
{
    PrintError(message);
    std::fputs("Try 'rariro-sim --help' for more information.\n", stderr);
    return 2;
}

// Works on argv directly, from index 1 to pass over the program name, so that a mode can be chosen
// before a QCoreApplication exists.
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
    // The '=' in the prefixes keeps longer names out: "--link=/tmp/sim" matches, "--linkage" does
    // not.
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
    if (HasArgument(argc, argv, IsServerOption)) {
        std::string error;
        const int status =
            Sim::RunServerFromArguments(std::vector<std::string>(argv + 1, argv + argc), error);
        // Status 2 means bad usage and gets the error text with the hint to --help; other statuses
        // become the exit code unchanged.
        return status == 2 ? UsageError(QString::fromStdString(error)) : status;
    }
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    // The descriptions stay empty because the help comes from RariroSimUsage. The value name does
    // matter: an option that has one takes a value, while stopOnIdle has none and is a plain flag.
    const QCommandLineOption exec("exec", {}, "FILE.hex");
    const QCommandLineOption maxInstructions("max-instructions", {}, "N");
    const QCommandLineOption stopOnIdle("stop-on-idle");
    const QCommandLineOption dump("dump", {}, "LIST");
    const QCommandLineOption cdb("cdb", {}, "FILE.cdb");
    const QCommandLineOption uartOut("uart-out", {}, "FILE");
    const QCommandLineOption uartIn("uart-in", {}, "FILE");
    const QCommandLineOption state("state", {}, "FILE");
    const QCommandLineOption exitOn("exit-on", {}, "xdata:ADDR");
    const QCommandLineOption exitOnPc("exit-on-pc", {}, "ADDR");
    const QCommandLineOption exitOnSymbol("exit-on-symbol", {}, "NAME");
    const QCommandLineOption timeoutCycles("timeout-cycles", {}, "N");
    const QCommandLineOption profile("profile", {}, "OUT");
    const QCommandLineOption coverage("coverage", {}, "OUT.info");
    parser.addOptions({exec, maxInstructions, stopOnIdle, dump, cdb, uartOut, uartIn, state,
                       exitOn, exitOnPc, exitOnSymbol, timeoutCycles, profile, coverage});
    // parse() reports a failure to the caller, where process() would end the program itself, so
    // the message and status 2 stay with UsageError.
    if (!parser.parse(QCoreApplication::arguments())) {
        return UsageError(parser.errorText());
    }
    if (!parser.isSet(exec)) {
        return UsageError("nothing to do: give --exec FILE.hex, --link PATH or --tty DEVICE");
    }

    Sim::CExecOptions options;
    auto text = [&](const QCommandLineOption& option) {
        return parser.value(option).toStdString();
    };
    // A failed conversion also stores 0 in value. Callers therefore test isSet first: an option
    // not given reads as empty text, which would fail and wipe out the default.
    auto count = [&](const QCommandLineOption& option, uint64_t& value) {
        bool ok = false;
        value = parser.value(option).toULongLong(&ok);
        return ok;
    };
    options.hexPath = text(exec);
    options.stopOnIdle = parser.isSet(stopOnIdle);
    if (parser.isSet(maxInstructions) && !count(maxInstructions, options.maxInstructions)) {
        return UsageError("bad --max-instructions: " + parser.value(maxInstructions));
    }
    std::string error;
    if (parser.isSet(dump) && !Sim::ParseDumpList(text(dump), options.dumps, error)) {
        return UsageError(QString::fromStdString(error));
    }
    options.cdbPath = text(cdb);
    options.uartOut = text(uartOut);
    options.uartIn = text(uartIn);
    options.statePath = text(state);
    options.profilePath = text(profile);
    options.coveragePath = text(coverage);
    options.exitOnSymbol = text(exitOnSymbol);
    uint16_t address = 0;
    if (parser.isSet(exitOn)) {
        if (!Sim::ParseExitOn(text(exitOn), address)) {
            return UsageError("bad --exit-on: " + parser.value(exitOn) + " (expected xdata:ADDR)");
        }
        options.exitOnXdata = address;
    }
    if (parser.isSet(exitOnPc)) {
        if (!Sim::ParseExecAddress(text(exitOnPc), address)) {
            return UsageError("bad --exit-on-pc: " + parser.value(exitOnPc));
        }
        options.exitOnPc = address;
    }
    // Zero is refused like unreadable text, whereas --max-instructions accepts a 0 here.
    if (parser.isSet(timeoutCycles) &&
        (!count(timeoutCycles, options.timeoutCycles) || options.timeoutCycles == 0)) {
        return UsageError("bad --timeout-cycles: " + parser.value(timeoutCycles));
    }
    // Checked after all options are read, so their order on the command line does not matter. An
    // option not given has left its string empty.
    if (options.cdbPath.empty() && (!options.exitOnSymbol.empty() || !options.coveragePath.empty())) {
        return UsageError("--exit-on-symbol and --coverage need --cdb FILE.cdb");
    }

    std::string out;
    const int status = Sim::RunExec(options, out, error);
    // The program's output has standard output to itself when it goes there.
    std::fwrite(out.data(), 1, out.size(), options.uartOut == "-" ? stderr : stdout);
    // A usage error is left to the return below, which prints the same text with the hint;
    // printing it here too would show it twice.
    if (!error.empty() && status != Sim::kExitUsage) {
        PrintError(QString::fromStdString(error));
    }
    return status == Sim::kExitUsage ? UsageError(QString::fromStdString(error)) : status;
}
