#pragma once

#include "host/ISerialDevice.h"

#include <QString>

// The result of opening the channel's port, with its cause kept: the kind of failure and the
// operating system's error number. Every mapping of a device status or an errno to a kind and a
// text is here, so the channel, the link and the traffic log say the same.
struct PortOpenResult {
    enum class Failure {
        None,
        EventFailed,         // the release mechanism of the reader's wait
        NoSuchDevice,        // ENOENT, ENODEV, ENXIO
        PermissionDenied,    // EACCES, EPERM
        InUse,               // EBUSY (TIOCEXCL), EWOULDBLOCK (another program's flock)
        OpenFailed,          // any other reason the device did not open
        LineSettingsFailed,  // the device refused the line settings
        ThreadFailed,        // the reader thread could not be started
    };

    Failure failure = Failure::None;
    int error = 0;  // errno of the failed call, 0 when not known

    bool Ok() const { return failure == Failure::None; }

    // The device's open status, and the errno it left, as a result.
    static PortOpenResult FromDevice(SerialOpenStatus status, int error);

    // The message the user is shown for it: "Read Event fail!", "Cannot open port!",
    // "set com state error!" or "Cannot create port thread!".
    QString Message() const;
    // What went wrong on which port, for the DEBUG tab and the traffic log, for example
    // "/dev/ttyUSB0: permission denied (errno 13): add your user to the dialout group and log
    // in again".
    QString Cause(const QString& portName) const;
    // The line that follows "The initialization of COM port was failed!!!": the port as set, the
    // device it maps to and the cause ("COM2 -> /dev/ttyS1: no such device (errno 2: ...)"), or
    // what to do when no port is set.
    QString PortLine(const QString& port, const QString& device) const;
};
