/*
 * Builds command texts for the caller to queue and sends nothing itself. The device option decides
 * whether the shared settings list is included; breakpoint texts come from the project's entries
 * and the caller's hardware list.
 */
#include "debug/SessionCommands.h"

#include "devices/DeviceTable.h"
#include "workspace/CProjectFile.h"

namespace {

bool RunsFromFlash(const QString& deviceOption)
{
    return IsFlashOnly(deviceOption) || IsSmallPage(deviceOption);
}

const QStringList kSettings = {QStringLiteral("SetPll"), QStringLiteral("SetRom"),
                               QStringLiteral("SetRam"), QStringLiteral("SetClock"),
                               QStringLiteral("SetReset")};

}  // namespace

namespace SessionCommands {

QStringList InitialCommands(const QString& deviceOption)
{
    if (RunsFromFlash(deviceOption)) {
        return {};
    }
    return QStringList{QStringLiteral("Test_r"), QStringLiteral("TC"), QStringLiteral("TD"),
                       QStringLiteral("TestRST")} +
           kSettings;
}

QStringList ResetAndRunSetup(const QString& deviceOption)
{
    QStringList commands{QStringLiteral("Test_r")};
    if (!RunsFromFlash(deviceOption)) {
        commands += kSettings;
    }
    return commands;
}

QStringList BreakpointCommands(const CProjectFile& project, const QStringList& hardware, bool set)
{
    QStringList commands;
    const QString software = set ? QStringLiteral("Break") : QStringLiteral("Clear");
    for (int i = 1; i <= project.BreakpointCount(); ++i) {
        // Positions count from 1, and one without an entry is skipped. The entry follows the verb
        // directly, so any space between them must come from the entry.
        if (const auto entry = project.BreakpointAt(i)) {
            commands << software + *entry;
        }
    }
    const QString prefix = set ? QString() : QStringLiteral("Cr");
    for (const QString& entry : hardware) {
        // The tag is seven characters long: [IDATA]30 gives Hwbreaki30 to set and CrHwbreaki30 to
        // clear. An entry with neither tag is dropped.
        if (entry.startsWith(u"[IDATA]")) {
            commands << prefix + QStringLiteral("Hwbreaki") + entry.mid(7);
        } else if (entry.startsWith(u"[XDATA]")) {
            commands << prefix + QStringLiteral("Hwbreakx") + entry.mid(7);
        }
    }
    return commands;
}

QString AddressBreakpoint(int address, bool set)
{
    // The case of the z selects set or clear; 0x1A is padded to 001A.
    return QString::asprintf(set ? "protocol Z0,%4.4X \r\n" : "protocol z0,%4.4X \r\n",
                             static_cast<unsigned>(address));
}

}  // namespace SessionCommands
