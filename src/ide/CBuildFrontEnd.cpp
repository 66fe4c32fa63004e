/*
 * Turns command-line arguments into a request to build, rebuild or clean one workspace, and
 * carries it out with a complete application object on a user interface without windows. Parse
 * looks only at the words; Run checks the file, starts the application, opens the workspace and
 * acts. Clean gives its result directly, while a build goes through an event loop that runs until
 * the completion notice. Any failure in Run ends in the same exit code.
 */
#include "ide/CBuildFrontEnd.h"

#include "ide/CBatchFrontEnd.h"
#include "ide/CBrisoltApp.h"
#include "seam/CHeadlessUi.h"

#include <QEventLoop>
#include <QFileInfo>

#include <cstdio>

namespace BuildFrontEnd {

namespace {

void PrintError(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// Starts the command and serves events until the build's completion notice; its outcome.
bool BuildAndWait(CBrisoltApp& app, Action action)
{
    QEventLoop loop;
    std::optional<bool> outcome;
    bool ended = false;
    // The notice may come from the build's worker, so it is queued to the loop's thread. The
    // locals captured by reference are then touched on that thread alone and need no lock.
    const int listener = app.Build().AddBuildEndedListener([&](std::optional<bool> result) {
        QMetaObject::invokeMethod(
            &loop,
            [&, result] {
                outcome = result;
                ended = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    if (action == Action::Rebuild) {
        app.Build().ReBuildAll();
    } else {
        app.Build().Build();
    }
    // If events were already served during the build call, the quit came before exec and would be
    // lost, leaving the loop waiting forever.
    if (!ended) {
        loop.exec();
    }
    app.Build().RemoveBuildEndedListener(listener);
    // A notice without a result counts as a failure.
    return outcome.value_or(false);
}

}  // namespace

std::optional<Options> Parse(const QStringList& arguments, QString* error)
{
    Options options;
    bool actionGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--build") {
            // A following option is not taken as the path: "--build --clean" is refused, while
            // "--build a.tvp --clean" takes a.tvp and goes on at --clean.
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(u"--")) {
                *error = QStringLiteral("--build needs a workspace file (.tvp)");
                return std::nullopt;
            }
            options.workspacePath = arguments[++i];
        } else if (argument == u"--rebuild" || argument == u"--clean") {
            if (actionGiven) {
                *error = QStringLiteral("give at most one of --rebuild and --clean");
                return std::nullopt;
            }
            actionGiven = true;
            options.action = argument == u"--rebuild" ? Action::Rebuild : Action::Clean;
        } else {
            *error = QStringLiteral("unknown argument ") + argument;
            return std::nullopt;
        }
    }
    if (options.workspacePath.isEmpty()) {
        *error = QStringLiteral("no workspace file given");
        return std::nullopt;
    }
    return options;
}

int Run(const Options& options)
{
    const QFileInfo workspace(options.workspacePath);
    if (!workspace.isFile() || !workspace.isReadable()) {
        PrintError(QStringLiteral("brisolt: cannot read the workspace file %1\n")
                       .arg(options.workspacePath));
        return BatchFrontEnd::kExitFailed;
    }
    CHeadlessUi ui;
    ui.SetDefaultAnswer(true);
    ui.SetOutputTab(IUserInterface::TabBuild);
    CBrisoltApp app(ui);
    app.Start({});
    if (!app.Workspace().OpenWorkspaceFile(workspace.absoluteFilePath())) {
        PrintError(QStringLiteral("brisolt: cannot open the workspace %1\n")
                       .arg(options.workspacePath));
        return BatchFrontEnd::kExitFailed;
    }
    bool ok = false;
    // Clean comes before the CanBuild test and so does not depend on it.
    if (options.action == Action::Clean) {
        ok = app.Build().Clean();
    } else if (!app.Build().CanBuild()) {
        PrintError(QStringLiteral("brisolt: the workspace %1 cannot be built (a library project "
                                  "is made with Make Library in the window)\n")
                       .arg(options.workspacePath));
    } else {
        ok = BuildAndWait(app, options.action);
    }
    // Ends a debug session if one is open; a question about a running build would be answered Yes.
    app.RequestExit();
    return ok ? BatchFrontEnd::kExitOk : BatchFrontEnd::kExitFailed;
}

}  // namespace BuildFrontEnd
