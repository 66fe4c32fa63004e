/*
 * Looks only at settings and contacts no display server; a variable set to nothing counts as
 * absent.
 */
#include "host/DisplayCheck.h"

#include <QtGlobal>

namespace Host {

bool DisplayAvailable(const QStringList& arguments)
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           arguments.contains(QStringLiteral("-platform"));
}

}  // namespace Host
