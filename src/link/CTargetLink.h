#pragma once

#include "link/CUiThread.h"
#include "link/IFrameSink.h"
#include "link/CPortTarget.h"
#include "link/PortOpenResult.h"

#include <QString>

#include <atomic>
#include <optional>

class CBuildState;
class CSerialChannel;
class CSettingsStore;
class CTrafficLog;
class ISessionHooks;
class IUserInterface;

// The application's side of the channel: the port-open flag, opening the port the settings
// name, sending texts byte by byte, closing the port at the end of a session, and telling the
// user what went wrong with the port (the channel itself shows nothing).
//
// Threads: create it, and open the port, on the user-interface thread; SendText from the thread
// that issues a command; ClosePort from the thread that ends the session. Faults of the serial
// reader are reported on the user-interface thread, posted there by the reader.
class CTargetLink : public IFrameSink {
public:
    static inline const QString kPortInitFailed =
        QStringLiteral("The initialization of COM port was failed!!!");

    CTargetLink(CSerialChannel& channel, CSettingsStore& settings, IUserInterface& ui,
                CTrafficLog& log, CBuildState& buildState);
    ~CTargetLink() override;
    CTargetLink(const CTargetLink&) = delete;
    CTargetLink& operator=(const CTargetLink&) = delete;

    // True at once when the port is open. Otherwise opens the port of `COM` ("COMn" through the
    // Ports mapping, a device path, or "Simulator": this program's own simulator, serving
    // `Device`) at `BAUDRATE`. A failure is reported: its cause in the DEBUG tab and the traffic
    // log, then the channel's message, "The initialization of COM port was failed!!!" and a line
    // naming the port, its device and the cause.
    bool OpenPortFromSettings();
    // The text goes to the traffic log, then, when the port is open, out one byte per write.
    // Nothing is sent, and nothing is reported, when the port is closed.
    void SendText(const QByteArray& text) override;
    // One raw byte of a download (not logged).
    void WriteRawByte(std::uint8_t byte) override;
    // Closes the channel, clears the run-after-build bit, ends the debugger's session state
    // with status "EXIT" and clears the port-open flag.
    void ClosePort();

    bool PortOpen() const { return m_portOpen.load(); }
    // The device `COM` stands for (starting this program's simulator for "Simulator"); a
    // simulator that does not start is reported as a port that did not open. The flash update
    // takes its device from here too, so that it meets the session's simulator.
    std::optional<QString> DevicePathFromSettings();
    CPortTarget& Target() { return m_target; }
    // Set on the user-interface thread while no session runs.
    void SetSessionHooks(ISessionHooks* hooks) { m_hooks = hooks; }

private:
    void ReportOpenFailure(const QString& com, const QString& device, const PortOpenResult& result);

    CSerialChannel& m_channel;
    CSettingsStore& m_settings;
    IUserInterface& m_ui;
    CTrafficLog& m_log;
    CBuildState& m_buildState;
    CUiThread m_uiThread;
    ISessionHooks* m_hooks = nullptr;
    CPortTarget m_target;
    std::atomic<bool> m_portOpen{false};
};
