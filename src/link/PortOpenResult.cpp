/*
 * Turns a device's open status and errno into one failure kind, then words that kind for different
 * readers. FromDevice does the classifying, and the text methods work only from the stored kind
 * and number. PortLine builds on Cause, which adds the system's error text and, for a permission
 * failure, an access hint.
 */
#include "link/PortOpenResult.h"

#include "host/SerialAccess.h"

#include <QtGlobal>

#include <cerrno>

namespace {

// Consulted only when the open itself failed; the other statuses already name their kind, and
// there errno is just carried along as detail.
PortOpenResult::Failure KindOfOpenError(int error)
{
    using F = PortOpenResult::Failure;
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return F::NoSuchDevice;
    case EACCES:
    case EPERM:
        return F::PermissionDenied;
    case EBUSY:
    case EWOULDBLOCK:
        return F::InUse;
    default:
        return F::OpenFailed;
    }
}

}  // namespace

PortOpenResult PortOpenResult::FromDevice(SerialOpenStatus status, int error)
{
    switch (status) {
    case SerialOpenStatus::Ok:
        // Success drops the passed errno, so a stale number cannot appear in a good result.
        return {};
    case SerialOpenStatus::EventFailed:
        return {Failure::EventFailed, error};
    case SerialOpenStatus::OpenFailed:
        return {KindOfOpenError(error), error};
    case SerialOpenStatus::LineSettingsFailed:
        return {Failure::LineSettingsFailed, error};
    }
    // Reached only by a status value outside the cases above; it counts as a plain open failure.
    return {Failure::OpenFailed, error};
}

QString PortOpenResult::Message() const
{
    switch (failure) {
    case Failure::None:
        return {};
    case Failure::EventFailed:
        return QStringLiteral("Read Event fail!");
    case Failure::NoSuchDevice:
    case Failure::PermissionDenied:
    case Failure::InUse:
    case Failure::OpenFailed:
        // The user sees one text for all four open failures; only Cause tells them apart.
        return QStringLiteral("Cannot open port!");
    case Failure::LineSettingsFailed:
        return QStringLiteral("set com state error!");
    case Failure::ThreadFailed:
        return QStringLiteral("Cannot create port thread!");
    }
    return {};
}

QString PortOpenResult::Cause(const QString& portName) const
{
    QString what;
    switch (failure) {
    case Failure::None:
        return {};
    case Failure::EventFailed:
        what = QStringLiteral("cannot create the wake-up event of the reader");
        break;
    case Failure::NoSuchDevice:
        what = QStringLiteral("no such device");
        break;
    case Failure::PermissionDenied:
        what = QStringLiteral("permission denied");
        break;
    case Failure::InUse:
        what = QStringLiteral("in use by another program");
        break;
    case Failure::OpenFailed:
        what = QStringLiteral("cannot be opened");
        break;
    case Failure::LineSettingsFailed:
        what = QStringLiteral("refuses the line settings");
        break;
    case Failure::ThreadFailed:
        what = QStringLiteral("cannot start the reader thread");
        break;
    }
    QString text = portName + QStringLiteral(": ") + what;
    // Zero means the number is not known, so the text then ends after the cause. The system's text
    // is substituted last, so a percent sign in it is not taken for a placeholder.
    if (error != 0) {
        text += QStringLiteral(" (errno %1: %2)").arg(error).arg(qt_error_string(error));
    }
    if (failure == Failure::PermissionDenied) {
        text += QStringLiteral(": ") + Host::SerialAccessHint(portName);
    }
    return text;
}

QString PortOpenResult::PortLine(const QString& port, const QString& device) const
{
    if (port.trimmed().isEmpty()) {
        return QStringLiteral("No port is set: choose a COM port, a device path or Simulator "
                              "(the simulated Rariro52)");
    }
    const QString cause = Cause(device);
    // A port given directly as a device path equals the device and is not repeated; "COM2" mapped
    // to "/dev/ttyS1" gives "COM2 -> /dev/ttyS1: ...".
    return port == device ? cause : port + QStringLiteral(" -> ") + cause;
}
