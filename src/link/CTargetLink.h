#pragma once

#include "link/IFrameSink.h"

#include <QString>

#include <atomic>

class CSerialChannel;
class CSettingsStore;
class CTrafficLog;
class ISessionHooks;
class IUserInterface;

// The application's side of the channel: the port-open flag, opening the port the settings
// name, sending texts byte by byte, and closing the port at the end of a session.
class CTargetLink : public IFrameSink {
public:
    static inline const QString kPortInitFailed =
        QStringLiteral("The initialization of COM port was failed!!!");
    static constexpr int kRunAfterBuildBit = 8;

    CTargetLink(CSerialChannel& channel, CSettingsStore& settings, IUserInterface& ui,
                CTrafficLog& log, std::atomic<int>& buildState);

    // True at once when the port is open. Otherwise opens the port of `COM` ("COMn" through the
    // Ports mapping, or a device path) at `BAUDRATE`; a failure shows the channel's message and
    // then "The initialization of COM port was failed!!!".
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
    void SetSessionHooks(ISessionHooks* hooks) { m_hooks = hooks; }

    CSerialChannel& Channel() { return m_channel; }
    CTrafficLog& TrafficLog() { return m_log; }
    CSettingsStore& Settings() { return m_settings; }
    IUserInterface& Ui() { return m_ui; }
    std::atomic<int>& BuildState() { return m_buildState; }

private:
    CSerialChannel& m_channel;
    CSettingsStore& m_settings;
    IUserInterface& m_ui;
    CTrafficLog& m_log;
    std::atomic<int>& m_buildState;
    ISessionHooks* m_hooks = nullptr;
    std::atomic<bool> m_portOpen{false};
};
