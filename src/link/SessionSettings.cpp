/*
 * Turns stored option strings into the plain values a session uses; the store itself is changed
 * only for devices that run from emulator memory.
 */
#include "link/SessionSettings.h"

#include "devices/DeviceTable.h"
#include "settings/CSettingsStore.h"

namespace {

bool SelectsEmulator(const QString& setting)
{
    return setting == u"0";
}

}  // namespace

SessionSettings SessionSettings::Take(CSettingsStore& settings, const QString& targetImagePath)
{
    // Must come before the flags are read below, or a stored "1" would leave emulatorRom false for
    // such a device.
    if (RunsFromEmulatorMemory(settings.m_Device.trimmed())) {
        settings.m_EMULROM = QStringLiteral("0");
        settings.m_EMULRAM = QStringLiteral("0");
    }
    SessionSettings s;
    s.clockFinal = settings.m_CLOCKFINAL;
    s.emulatorRom = SelectsEmulator(settings.m_EMULROM);
    s.emulatorRam = SelectsEmulator(settings.m_EMULRAM);
    s.emulatorClock = SelectsEmulator(settings.m_EMULCLOCK);
    s.emulatorReset = SelectsEmulator(settings.m_EMULRESET);
    s.keilByteOrder = settings.m_CompilerStyle == kStyleKeil;
    s.deviceOption = settings.m_Device;
    s.targetImagePath = targetImagePath;
    return s;
}
