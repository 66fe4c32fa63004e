#pragma once

#include "macro/IMacroObserver.h"

#include <QString>

// A macro run as a JUnit XML report that CI servers read: one <testsuite> named `suiteName`
// with one <testcase> per outcome check (its command as the name, its log lines as
// <system-out>, a <failure> when it failed), one failed <testcase> per fault (named by its macro
// file and command) and, when the macro ended otherwise than by running
// to its end, by a failed check or by a search without result (the usual end of a loop over the
// workspaces of a tree) - an unknown command, a stop by the user, a calling macro not read
// back, a time-out (named by the command whose check it cut short) - one further failed test
// case for that end. A run with
// no end recorded (still running) gets such a failed case too.
QString JUnitReportText(const QString& suiteName, const MacroRun& run);

// Writes the report atomically: a reader never sees half a report. False with the reason in
// *error when it could not be written.
bool WriteJUnitReport(const QString& path, const QString& suiteName, const MacroRun& run,
                      QString* error = nullptr);
