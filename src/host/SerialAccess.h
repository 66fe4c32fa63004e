#pragma once

#include <QString>

namespace Host {

// How the user gets access to a serial device they may not open, on this host: membership of
// the group that owns the device node (dialout on Debian; uucp, plugdev or a udev rule's group
// elsewhere), for example "add your user to the dialout group (sudo usermod -aG dialout $USER)
// and log in again". A device that does not exist, or whose group is root's or gives the group
// no read and write access, is named after the usual group, dialout. When the user already is
// a member and only this session does not have it yet, the hint says to log in again.
QString SerialAccessHint(const QString& devicePath);

}  // namespace Host
