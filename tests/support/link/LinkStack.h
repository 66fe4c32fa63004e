#pragma once

#include "build/BuildState.h"
#include "link/CCommandSequencer.h"
#include "link/CEmulatorProtocol.h"
#include "link/CSerialChannel.h"
#include "link/CTargetLink.h"
#include "link/CTrafficLog.h"
#include "seam/CHeadlessUi.h"
#include "settings/CSettingsStore.h"

#include <QString>
#include <QStringList>

class ISerialDevice;

namespace LinkTest {

// The target link wired as the application wires it: a headless user interface (silent), the
// settings, the build state word, the traffic log, the channel on a device, the link, the
// encoder and the sequencer. The sequencer is declared last, so its worker stops before the
// rest goes. Create it on the thread that plays the user-interface thread.
struct CLinkStack {
    // On the termios device of the channel's own.
    CLinkStack();
    // On the given device, which must outlive the stack.
    explicit CLinkStack(ISerialDevice& device);

    // The settings of a session on a ZENVA1.0 device at 57600 baud with the emulator's own
    // memory, clock and reset; the port is the caller's.
    void UseSessionSettings();
    // Gives the sequencer the session's settings, as the debugger does when it queues the
    // emulator set-up.
    void TakeSessionSettings();
    // Opens the port from the settings, takes the session's settings, queues the commands and
    // starts the worker; false when the port does not open.
    bool StartSession(const QStringList& commands);

    QString targetImagePath;  // the session's HEX image, read by TC
    CHeadlessUi ui;
    CSettingsStore settings;
    CBuildState buildState;
    CTrafficLog log{ui};
    CSerialChannel channel;
    CTargetLink link{channel, settings, ui, log, buildState};
    CEmulatorProtocol protocol{link};
    CCommandSequencer sequencer{link, channel, protocol, log, ui, buildState};
};

}  // namespace LinkTest
