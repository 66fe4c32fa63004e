/*
 * Turns a port name into the device path to open: real ports are looked up in the settings, while
 * the simulator's name starts a simulator, or reuses the running one, and yields its link path.
 */
#include "link/CPortTarget.h"

#include "settings/CSettingsStore.h"

bool CPortTarget::IsSimulator(const QString& port)
{
    return port.trimmed().compare(kSimulator, Qt::CaseInsensitive) == 0;
}

std::optional<QString> CPortTarget::DevicePath(const CSettingsStore& settings, const QString& port,
                                               const QString& deviceOption, QString* error)
{
    m_simulated = IsSimulator(port);
    if (!m_simulated) {
        return settings.DevicePathForPort(port);
    }
    const QString device = deviceOption.trimmed();
    // Only a simulator already running the same device is reused; another device goes through
    // Start.
    if (m_simulator.Running() && m_simulator.Device() == device) {
        return m_simulator.LinkPath();
    }
    QString reason;
    // `error` is written only when the start fails.
    if (!m_simulator.Start(device, &reason)) {
        *error = QStringLiteral("Simulator: the simulated Rariro52 did not start: ") + reason;
        return std::nullopt;
    }
    return m_simulator.LinkPath();
}

QString CPortTarget::SimulatedTargetNote() const
{
    return QStringLiteral("Target: simulated Rariro52 (rariro-sim, %1) on %2")
        .arg(m_simulator.Device(), m_simulator.LinkPath());
}
