#pragma once

#include <QString>

class CSettingsStore;

// What the commands of a debug session read from the settings, copied on the user-interface
// thread when the session's emulator set-up is queued (session start, Reset and Run). The
// sequencer's worker reads this copy and never the settings store, which the user-interface
// thread may be changing or saving at the same moment.
struct SessionSettings {
    QString clockFinal;          // `CLOCKFINAL`: the PLL word SetPll sends
    bool emulatorRom = false;    // `EMULROM` is "0": SetRom selects the emulator's ROM
    bool emulatorRam = false;    // `EMULRAM` is "0"
    bool emulatorClock = false;  // `EMULCLOCK` is "0"
    bool emulatorReset = false;  // `EMULRESET` is "0"
    bool keilByteOrder = false;  // `CompilerStyle` 3: SetValue sends the high byte first
    QString deviceOption;        // `Device`: chooses the monitor image TD sends
    QString targetImagePath;     // the session's HEX image (project directory + HEX file name)

    // On the user-interface thread. A device that always runs from the emulator's memory gets
    // `EMULROM` and `EMULRAM` set to "0" in the store first, so the dialogs show what is used.
    static SessionSettings Take(CSettingsStore& settings, const QString& targetImagePath);
};
