#pragma once

#include <QStringList>

namespace Host {

// Whether a window can be shown: a display server named by the environment (DISPLAY,
// WAYLAND_DISPLAY) or a Qt platform chosen explicitly (QT_QPA_PLATFORM, -platform). Without one
// Qt would abort while making the application object.
bool DisplayAvailable(const QStringList& arguments);

}  // namespace Host
