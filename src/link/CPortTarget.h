#pragma once

#include "host/CSimulatorChild.h"
#include "settings/SettingsKeys.h"

#include <QString>

#include <optional>

class CSettingsStore;

// What a port setting opens: "COMn" or a device path as the settings map them, or the port
// choice "Simulator", a rariro-sim of this program's own on a private pseudo-terminal serving
// the chosen device. The simulator is started when first needed and kept while the program runs,
// so a flash update and the debug sessions after it meet the same chip; it is started again when
// the device changes or it has ended, and stopped with this object.
//
// Thread rules: the thread that opens ports (the user-interface thread, or a command-line
// program's main thread).
class CPortTarget {
public:
    static inline const QString kSimulator = QString::fromLatin1(kSimulatorPort);
    // The port text names the simulator (without regard to case or surrounding blanks).
    static bool IsSimulator(const QString& port);

    // The device path to open for the port, or nothing with the reason in *error (the simulator
    // could not be started). deviceOption: the device option or writer name the simulator serves.
    std::optional<QString> DevicePath(const CSettingsStore& settings, const QString& port,
                                      const QString& deviceOption, QString* error);
    // The last port resolved was the simulator, and it runs.
    bool Simulated() { return m_simulated && m_simulator.Running(); }
    QString SimulatedDevice() const { return m_simulator.Device(); }
    void StopSimulator() { m_simulator.Stop(); }

    // The line a session shows so that the user knows the target is simulated.
    QString SimulatedTargetNote() const;

private:
    Host::CSimulatorChild m_simulator;
    bool m_simulated = false;
};
