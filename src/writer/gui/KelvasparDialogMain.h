#pragma once

#include <QString>

// `kelvaspar` without an operation option: the dialog, as the program's one window, with the
// image file given on the command line loaded. Makes its own QApplication; returns the exit
// status when the dialog closes.
//
// With KELVASPAR_SCREENSHOTS set to a directory, the dialog is not left to the user: the main
// dialog and each setting page are grabbed to PNG files there and the program ends.
int RunKelvasparDialog(int& argc, char** argv, const QString& image);
