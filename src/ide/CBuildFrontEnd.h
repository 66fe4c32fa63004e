#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// `brisolt --build WORKSPACE.tvp [--rebuild | --clean]`: Build (or ReBuild All, or Clean) of one
// workspace without a display and without a macro, as a makefile's user scripts it. The BUILD
// tab goes to standard output as it grows, message boxes to standard error; questions are
// answered Yes. Exit codes: 0 when the build (or clean) succeeded, 1 on a build error or a
// workspace that cannot be opened or built, 2 on bad usage. Needs a QCoreApplication.
namespace BuildFrontEnd {

enum class Action { Build, Rebuild, Clean };

struct Options {
    QString workspacePath;
    Action action = Action::Build;
};

// The options after the program name; nullopt with the reason in *error on bad usage.
std::optional<Options> Parse(const QStringList& arguments, QString* error);
int Run(const Options& options);

}  // namespace BuildFrontEnd
