#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// `brisolt --batch FILE.MAC [--junit REPORT.xml] [--timeout SECONDS]`: runs one macro without a
// display. The output pane's tabs and the macro log go to standard output as they grow,
// message boxes and questions to standard error; every question is answered Yes (a macro runs
// unattended: "This command will stop debugger." lets a build go on). Exit codes: 0 when the
// macro ran to its end (or its workspace search found no further workspace after finding some)
// without a fault, 1 when it stopped on a failure (BUILD_ERROR, WRITEFLASH_ERROR, STOP_ERROR,
// GO_ERROR, ASSERT_ERROR, a command that matched no rule, a calling macro that could not be read
// back), ran out of time, or went on after a fault (a nested macro that cannot be read, an
// unknown command inside one, a second level of nesting, a workspace that cannot be opened, a
// search that found nothing at its first call; each is also printed on standard error), 2 on
// bad usage or a macro file that cannot be read. Needs a QCoreApplication.
namespace BatchFrontEnd {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kMaxTimeoutSeconds = 24 * 60 * 60;
inline constexpr int kDefaultTimeoutSeconds = 3600;

struct Options {
    QString macroPath;
    QString junitPath;  // empty: no report
    // An unattended run ends some time even when a macro waits for ever (a build that ends
    // without a summary waits for the user); 0: no limit; at most kMaxTimeoutSeconds.
    int timeoutSeconds = kDefaultTimeoutSeconds;
};

// The options after the program name; nullopt with the reason in *error on bad usage.
std::optional<Options> Parse(const QStringList& arguments, QString* error);
int Run(const Options& options);

}  // namespace BatchFrontEnd
