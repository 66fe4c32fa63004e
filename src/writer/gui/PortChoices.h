#pragma once

#include <QStringList>

// The port list of the dialog: "COM1" to "COM5", "Simulator", then the serial devices present on
// the machine.
QStringList KelvasparPortChoices();
