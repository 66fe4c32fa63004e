#pragma once

#include <QString>
#include <QStringList>

class CProjectFile;

// The named-command lists the debugger queues for the emulator's set-up and for the breakpoints.
namespace SessionCommands {

// Session start: reset, both downloads and the emulator settings; nothing for the devices that
// run from flash (flash-only and small-page devices).
QStringList InitialCommands(const QString& deviceOption);
// Reset and Run: the reset, and the emulator settings again except for those devices.
QStringList ResetAndRunSetup(const QString& deviceOption);
// "Break <path>:<line>" for each software breakpoint, then "Hwbreaki"/"Hwbreakx" + address for
// each hardware breakpoint ("[IDATA]" or "[XDATA]" + address); with `set` false the clearing
// commands "Clear" and "CrHwbreaki"/"CrHwbreakx".
QStringList BreakpointCommands(const CProjectFile& project, const QStringList& hardware, bool set);
// A code breakpoint at an address that no source line names (the temporary ones of a step, a
// debug client's function and instruction breakpoints): set, or with `set` false cleared.
QString AddressBreakpoint(int address, bool set);

}  // namespace SessionCommands
