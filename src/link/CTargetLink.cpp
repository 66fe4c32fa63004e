#include "link/CTargetLink.h"

#include "link/CSerialChannel.h"
#include "link/CTrafficLog.h"
#include "link/ISessionHooks.h"
#include "link/LinkText.h"
#include "seam/IUserInterface.h"
#include "settings/CSettingsStore.h"

CTargetLink::CTargetLink(CSerialChannel& channel, CSettingsStore& settings, IUserInterface& ui,
                         CTrafficLog& log, std::atomic<int>& buildState)
    : m_channel(channel),
      m_settings(settings),
      m_ui(ui),
      m_log(log),
      m_buildState(buildState)
{
    m_channel.SetTrafficLog(&m_log);
}

bool CTargetLink::OpenPortFromSettings()
{
    if (m_portOpen) {
        return true;
    }
    const QString com = m_settings.m_COM;
    const bool opened = m_channel.Open(m_settings.DevicePathForPort(com),
                                       LinkText::ParseDecimal(m_settings.m_BAUDRATE),
                                       CSettingsStore::PortNumberOf(com));
    if (!opened) {
        m_ui.MessageBox(kPortInitFailed);
    }
    m_portOpen = opened;
    return opened;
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
    m_buildState.fetch_and(~kRunAfterBuildBit);
    if (m_hooks != nullptr) {
        m_hooks->OnPortClosed();
    }
    m_ui.SetDebugStatus(QStringLiteral("EXIT"));
    m_portOpen = false;
}
