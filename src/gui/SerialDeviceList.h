#pragma once

#include <QStringList>

// The serial devices present on the machine, by path (/dev/ttyUSB0, ...), for the port lists of
// the dialogs, which offer them after the COM names. Only this listing uses the serial port
// module; the line itself is our own device code. Empty where the module is not available.
QStringList SerialDevicesPresent();
