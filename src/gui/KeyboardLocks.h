#pragma once

#include <optional>

// The states of the lock keys, for a status bar's CAP, NUM and SCRL indicators, where the
// platform tells them (an X11 display); none elsewhere (offscreen, Wayland), where the
// indicators stay greyed. User-interface thread; a QGuiApplication must exist.
struct LockKeyStates {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

std::optional<LockKeyStates> ReadLockKeyStates();
