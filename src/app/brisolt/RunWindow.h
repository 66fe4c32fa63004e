#pragma once

#include <QStringList>

// Brisolt with its main window: a QApplication, the main frame on CBrisoltApp, the files named
// by `files` opened (a ".tvp" as the workspace), then the event loop. Returns the exit code.
//
// Environment, for benchmarks and screenshots:
//   KORVAN_EXIT_WHEN_SHOWN=1   once the window is shown with the files open, print
//                              "shown <ms> ms" (time since main) on standard output and exit 0;
//   KORVAN_SCREENSHOT=FILE.png once shown, save a picture of the main window and exit 0.
int RunWindow(int& argc, char** argv, const QStringList& files);
