/*
 * Silences the stack's user interface and brings a session up in a fixed order: port, settings,
 * commands, worker. The first step can fail and then ends the start.
 */
#include "support/link/LinkStack.h"

#include "devices/DeviceTable.h"
#include "link/SessionSettings.h"

namespace LinkTest {

namespace {

void Silence(CHeadlessUi& ui)
{
    ui.SetOutputSink({});
    ui.SetErrorSink({});
}

}  // namespace

CLinkStack::CLinkStack()
{
    Silence(ui);
}

CLinkStack::CLinkStack(ISerialDevice& device) : channel(device)
{
    Silence(ui);
}

void CLinkStack::UseSessionSettings()
{
    settings.m_BAUDRATE = QStringLiteral("57600");
    settings.m_Device = kDo80z520DeviceOption;
    settings.m_CLOCKFINAL = QStringLiteral("0100E1C5C7");
    settings.m_EMULROM = settings.m_EMULRAM = QStringLiteral("0");
    settings.m_EMULCLOCK = settings.m_EMULRESET = QStringLiteral("0");
}

void CLinkStack::TakeSessionSettings()
{
    // The image path is passed on here, so a test sets targetImagePath before calling this or
    // StartSession.
    sequencer.UseSettings(SessionSettings::Take(settings, targetImagePath));
}

bool CLinkStack::StartSession(const QStringList& commands)
{
    // On failure nothing has been queued and no worker started.
    if (!link.OpenPortFromSettings()) {
        return false;
    }
    TakeSessionSettings();
    for (const QString& c : commands) {
        sequencer.QueueCommand(c);
    }
    sequencer.StartWorker();
    return true;
}

}  // namespace LinkTest
