/*
 * Runs one macro unattended from the command line and turns its outcome into an exit code and, on
 * request, a JUnit report. Parse() turns the arguments into Options; Run() checks the macro file,
 * starts the application on a headless user interface and turns an event loop until the macro ends
 * or the time limit passes. A recorder observes the macro meanwhile: it prints the log and the
 * faults as they come and keeps the run, from which both the exit code and the report are made.
 */
#include "ide/CBatchFrontEnd.h"

#include "ide/CBrisoltApp.h"
#include "macro/IMacroObserver.h"
#include "macro/JUnitReport.h"
#include "seam/CHeadlessUi.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace BatchFrontEnd {

namespace {

void Print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

bool Succeeded(const MacroEnd& end)
{
    return end.reason == MacroEndReason::Completed || end.reason == MacroEndReason::NotFound;
}

// A build the macro started is stopped as Stop Build stops it (its line in BUILD, its unfinished
// files deleted) before the macro ends; the tools are killed, so the wait is short.
void StopBuildAndWait(CBrisoltApp& app)
{
    // Events are processed between the checks, in slices of up to 20 ms, so the build can finish
    // through the event loop; after 10 s the wait is given up.
    app.Build().StopBuild();
    QDeadlineTimer deadline(10000);
    while (app.Build().IsRunning() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

}  // namespace

std::optional<Options> Parse(const QStringList& arguments, QString* error)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        // Checked once for the three options that take a value, so each ++i below stays in range:
        // in "--batch a.mac --timeout" the last argument has i = 2 of 3, and 3 < 3 fails.
        if ((argument == u"--batch" || argument == u"--junit" || argument == u"--timeout") &&
            !hasValue) {
            *error = argument + QStringLiteral(" needs a value");
            return std::nullopt;
        }
        if (argument == u"--batch") {
            options.macroPath = arguments[++i];
        } else if (argument == u"--junit") {
            options.junitPath = arguments[++i];
        } else if (argument == u"--timeout") {
            bool ok = false;
            const qlonglong seconds = arguments[++i].toLongLong(&ok);
            // The range is tested on the 64-bit value before it is narrowed to int: 86400 passes,
            // 86401 and -1 are refused.
            if (!ok || seconds < 0 || seconds > kMaxTimeoutSeconds) {
                *error = QStringLiteral("--timeout needs a number of seconds from 0 (no limit) to "
                                        "%1 (a day)")
                             .arg(kMaxTimeoutSeconds);
                return std::nullopt;
            }
            options.timeoutSeconds = static_cast<int>(seconds);
        } else {
            *error = QStringLiteral("unknown argument ") + argument;
            return std::nullopt;
        }
    }
    if (options.macroPath.isEmpty()) {
        *error = QStringLiteral("no macro file given");
        return std::nullopt;
    }
    return options;
}

int Run(const Options& options)
{
    const QFileInfo macro(options.macroPath);
    if (!macro.isFile() || !macro.isReadable()) {
        Print(stderr,
              QStringLiteral("brisolt: cannot read the macro file %1\n").arg(options.macroPath));
        return kExitUsage;
    }
    if (macro.size() > kMacroFileMaxBytes) {
        Print(stderr, QStringLiteral("brisolt: the macro file %1 is larger than %2 MiB; macros "
                                     "are short scripts\n")
                          .arg(options.macroPath)
                          .arg(kMacroFileMaxBytes / (1024 * 1024)));
        return kExitUsage;
    }
    // Declared first so that it is destroyed after the application built on it.
    CHeadlessUi ui;
    ui.SetDefaultAnswer(true);
    CBrisoltApp app(ui);
    app.Start({});
    // Without windows every debug view counts as shown, so each stop refreshes the watches the
    // macro's checks read.
    for (const auto window : {IDebugViews::Sfr, IDebugViews::Watch, IDebugViews::Registers,
                              IDebugViews::Disassembly, IDebugViews::Memory}) {
        app.Views().SetShown(window, true);
    }

    QEventLoop loop;
    CMacroRunRecorder recorder;
    recorder.onLog = [](const QString& text) { Print(stdout, text); };
    recorder.onEnd = [&loop](const MacroEnd&) { loop.quit(); };
    recorder.onFault = [](const MacroFault& fault) {
        Print(stderr, QStringLiteral("brisolt: %1: %2: %3\n")
                          .arg(fault.macroPath, fault.command, fault.description));
    };
    app.Macro().SetObserver(&recorder);

    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        // Set before anything else: StopBuildAndWait() processes events, in which the macro may
        // still end by itself, and the run must count as failed even then.
        timedOut = true;
        Print(stdout, QStringLiteral("brisolt: the macro did not end within %1 s; stopping it\n")
                          .arg(options.timeoutSeconds));
        StopBuildAndWait(app);
        app.Macro().Stop(MacroEndReason::TimedOut);
        loop.quit();
    });
    if (!app.Macro().Start(macro.absoluteFilePath())) {
        Print(stderr,
              QStringLiteral("brisolt: cannot run the macro file %1\n").arg(options.macroPath));
        return kExitUsage;
    }
    if (options.timeoutSeconds > 0) {
        limit.start(std::chrono::seconds(options.timeoutSeconds));
    }
    // The macro may already have ended inside Start(). The quit() in onEnd had no effect then, as
    // the loop was not running, and exec() would wait for an end that has passed.
    if (!recorder.run.end) {
        loop.exec();
    }
    app.Macro().SetObserver(nullptr);
    app.RequestExit();

    // Failure is the starting point; success needs a recorded end with a good reason, no fault and
    // no timeout.
    int code = kExitFailed;
    if (!timedOut && recorder.run.end && Succeeded(*recorder.run.end) &&
        recorder.run.faults.empty()) {
        code = kExitOk;
    }
    // The report is written after failures and timeouts too. One that cannot be written turns even
    // a successful run into exit code 1.
    if (!options.junitPath.isEmpty()) {
        QString error;
        if (!WriteJUnitReport(options.junitPath, macro.completeBaseName(), recorder.run, &error)) {
            Print(stderr,
                  QStringLiteral("brisolt: cannot write %1: %2\n").arg(options.junitPath, error));
            code = kExitFailed;
        }
    }
    return code;
}

}  // namespace BatchFrontEnd
