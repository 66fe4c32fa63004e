#pragma once

#include <QStringList>

#include <cstdio>

// Exit statuses of `kelvaspar` with operation options; with several ports, the status of the
// first port (in the order given) that failed.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // any other failure: no answer, a bad image file, ...
inline constexpr int kExitUsage = 2;
inline constexpr int kExitPort = 3;    // a port that cannot be opened or went away
inline constexpr int kExitVerify = 4;  // the chip does not hold the image
inline constexpr int kExitLocked = 5;  // the chip is locked

// `kelvaspar` with operation options: runs the steps on every port given, headless, and
// returns the exit status above. Without an operation option it prints the usage and returns
// kExitUsage. SIGINT and SIGTERM stop the running operations at their next command. Needs a
// QCoreApplication.
int RunKelvasparCommandLine(const QStringList& arguments, std::FILE* out = stdout,
                            std::FILE* err = stderr);
