/*
 * Opens the port named by the settings, sends command text and raw download bytes through it, and
 * ends the session's use of it. OpenPortFromSettings first resolves a device path, then opens the
 * channel; m_portOpen holds the outcome and gates both send methods. Failures are shown where they
 * occur, so callers get just a bool or an empty optional.
 */
#include "link/CTargetLink.h"

#include "build/BuildState.h"
#include "host/NumberText.h"
#include "link/CSerialChannel.h"
#include "link/CTrafficLog.h"
#include "link/ISessionHooks.h"
#include "seam/IUserInterface.h"
#include "settings/CSettingsStore.h"

CTargetLink::CTargetLink(CSerialChannel& channel, CSettingsStore& settings, IUserInterface& ui,
                         CTrafficLog& log, CBuildState& buildState)
    : m_channel(channel),
      m_settings(settings),
      m_ui(ui),
      m_log(log),
      m_buildState(buildState)
{
    m_channel.SetTrafficLog(&m_log);
    // Runs on the reader thread, which must not block, so the text is built here and the message
    // box is posted.
    m_channel.SetFaultNotification([this](CSerialChannel::ReaderFault fault) {
        const QString text = fault == CSerialChannel::ReaderFault::WaitFailed
                                 ? CSerialChannel::kThreadError + m_channel.PortName()
                                 : CSerialChannel::kQueueFull;
        m_uiThread.Post([this, text] { m_ui.MessageBox(text); });
    });
}

CTargetLink::~CTargetLink()
{
    // The callback captures this, so it is replaced before the members go; the channel's lock
    // keeps the old one from running afterwards.
    m_channel.SetFaultNotification({});
}

bool CTargetLink::OpenPortFromSettings()
{
    if (m_portOpen) {
        return true;
    }
    const QString com = m_settings.m_COM;
    // Cleared before the device is resolved, so entries of the previous session can't appear in
    // this attempt's failure report.
    m_log.ClearRing();
    const std::optional<QString> device = DevicePathFromSettings();
    // DevicePathFromSettings has already told the user why.
    if (!device) {
        return false;
    }
    const PortOpenResult opened = m_channel.Open(
        *device, NumberText::ParseDecimal(m_settings.m_BAUDRATE), CSettingsStore::PortNumberOf(com));
    if (!opened.Ok()) {
        ReportOpenFailure(com, *device, opened);
    } else if (m_target.Simulated()) {
        m_ui.AppendDebug(m_target.SimulatedTargetNote() + QStringLiteral("\r\n"));
    }
    m_portOpen = opened.Ok();
    return opened.Ok();
}

std::optional<QString> CTargetLink::DevicePathFromSettings()
{
    QString error;
    std::optional<QString> device =
        m_target.DevicePath(m_settings, m_settings.m_COM, m_settings.m_Device, &error);
    if (!device) {
        m_ui.AppendDebug(error + QStringLiteral("\r\n"));
        m_ui.MessageBox(kPortInitFailed);
        m_ui.MessageBox(error);
    }
    return device;
}

void CTargetLink::ReportOpenFailure(const QString& com, const QString& device,
                                    const PortOpenResult& result)
{
    const QString cause = result.Cause(device);
    m_ui.AppendDebug(cause + QStringLiteral("\r\n"));
    const QByteArray note = "<Open failed: " + cause.toLocal8Bit() + ">";
    // Written before WriteFailure, which empties the ring: with logging off, the cause reaches the
    // file only through the ring.
    m_log.Write(note);
    m_log.WriteFailure("the port did not open");
    m_ui.MessageBox(result.Message());
    m_ui.MessageBox(kPortInitFailed);
    m_ui.MessageBox(result.PortLine(com, device));
}

void CTargetLink::SendText(const QByteArray& text)
{
    m_log.Write(text);
    if (!m_portOpen) {
        return;
    }
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        m_channel.Write(&byte, 1);
    }
}

void CTargetLink::WriteRawByte(std::uint8_t byte)
{
    if (m_portOpen) {
        m_channel.Write(&byte, 1);
    }
}

void CTargetLink::ClosePort()
{
    m_channel.Close();
    m_buildState.Remove(CBuildState::RunAfterBuild);
    // The hook runs while m_portOpen is still true; the flag drops last.
    if (m_hooks != nullptr) {
        m_hooks->OnPortClosed();
    }
    m_ui.SetDebugStatus(QStringLiteral("EXIT"));
    m_portOpen = false;
}
