#pragma once

#include <QStringList>

#include <cstdio>

// `kelvaspar` with operation options: runs the steps on every port given, headless, and
// returns the exit status (0 every step succeeded on every port, 1 one failed, 2 bad usage).
// Without an operation option it prints the usage and returns 2. SIGINT and SIGTERM stop the
// running operations at their next command. Needs a QCoreApplication.
int RunKelvasparCommandLine(const QStringList& arguments, std::FILE* out = stdout,
                            std::FILE* err = stderr);
