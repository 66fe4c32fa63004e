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
    // The indicators' names, looked up once: each reading is then one request per key.
    static Display* named = nullptr;
    static Atom atoms[3] = {None, None, None};
    if (named != display) {
        named = display;
        const char* names[3] = {"Caps Lock", "Num Lock", "Scroll Lock"};
        for (int k = 0; k < 3; ++k) {
            atoms[k] = XInternAtom(display, names[k], True);
        }
    }
    const auto lit = [display](Atom atom) {
        Bool on = False;
        return atom != None &&
               XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) && on;
    };
    LockKeyStates states;
    states.caps = lit(atoms[0]);
    states.num = lit(atoms[1]);
    states.scroll = lit(atoms[2]);
    return states;
#else
    return std::nullopt;
#endif
}
