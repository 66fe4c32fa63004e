#include "gui/KeyboardLocks.h"

#include <QGuiApplication>

#ifdef KORVAN_HAVE_X11
#include <X11/XKBlib.h>
#endif

std::optional<LockKeyStates> ReadLockKeyStates()
{
#ifdef KORVAN_HAVE_X11
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) {
        return std::nullopt;
    }
    const auto lit = [display](const char* name) {
        Bool on = False;
        const Atom atom = XInternAtom(display, name, True);
        return atom != None &&
               XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) && on;
    };
    LockKeyStates states;
    states.caps = lit("Caps Lock");
    states.num = lit("Num Lock");
    states.scroll = lit("Scroll Lock");
    return states;
#else
    return std::nullopt;
#endif
}
