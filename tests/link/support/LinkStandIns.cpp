/*
 * Prepares link sessions for tests: the settings are filled first, because opening the port reads
 * them.
 */
#include "LinkStandIns.h"

namespace LinkTest {

void UseSessionSettings(CSettingsStore& settings)
{
    settings.m_BAUDRATE = QStringLiteral("57600");
    settings.m_Device = QStringLiteral("-G DO80Z520");
    settings.m_CLOCKFINAL = QStringLiteral("0100E1C5C7");
    settings.m_EMULROM = settings.m_EMULRAM = QStringLiteral("0");
    settings.m_EMULCLOCK = settings.m_EMULRESET = QStringLiteral("0");
}

bool StartSession(CTargetLink& link, CCommandSequencer& sequencer, const QStringList& commands)
{
    // After a failed open no command is queued and no worker starts.
    if (!link.OpenPortFromSettings()) {
        return false;
    }
    for (const QString& c : commands) {
        sequencer.QueueCommand(c);
    }
    // Started last, so the whole list is already queued.
    sequencer.StartWorker();
    return true;
}

}  // namespace LinkTest
