#pragma once

#include "link/DownloadStream.h"
#include "link/ITargetViews.h"

#include <QByteArray>
#include <QString>

class CSettingsStore;
class IFrameSink;
class IUserInterface;

// One encoder per emulator command. Frame grammar (PC to emulator):
//   '+' '$' payload '#' checksum
// payload: printable ASCII without '$' or '#', possibly empty; checksum: the payload bytes summed
// modulo 256, two upper-case hexadecimal digits. Every frame starts with '+'; frames are never
// repeated or negatively acknowledged (a lost frame ends in the sequencer's reply time-out).
// Addresses go out as four hexadecimal digits (16 bits). Encoders send and return; replies are
// the sequencer's business. Those that can decline to send return false and send nothing.
class CEmulatorProtocol {
public:
    static inline const QString kDeviceVo80z510 = QStringLiteral("-G VO80Z510");

    CEmulatorProtocol(IFrameSink& sink, CSettingsStore& settings, IUserInterface& ui);

    void SetViews(const LinkViews& views) { m_views = views; }
    // The session's HEX image (project directory + HEX file name), read by TC.
    void SetTargetImagePath(const QString& path) { m_targetImagePath = path; }
    QString TargetImagePath() const { return m_targetImagePath; }

    static QByteArray Frame(const QByteArray& payload);
    void SendPayload(const QByteArray& payload);

    void Continue();     // c
    void Stepi();        // s
    void Stop();         // k, ">Stop\n"
    void Quit();         // k
    void ResetAndRun();  // I, ">Start\n", status "RUN"
    void TestR();        // r, ">Reset\n"
    void TestRst();      // RST
    void Sfr();          // g
    void Pc();           // pc
    void Regi();         // mI,<8 x register bank>,0008
    void SetPll();       // pS,<CLOCKFINAL>
    void SetRom();       // hROM,00|03
    void SetRam();       // hRAM,00|03
    void SetClock();     // hCLK,00|01
    void SetReset();     // hRST,00|01

    // mI/mX,<address>,<size> of the variable; the empty frame when it cannot be located.
    void Display(const QString& name);
    // MI/MX,<address>,<size>: and the value's bytes, least significant first (most significant
    // first in the KEIL style); the value is decimal or, after "0X", hexadecimal.
    void SetValue(const QString& name, const QString& valueText);
    // MC/MI/MX,<address>,0001:<byte> in lower case, the space from the memory window.
    void MemoryWrite(int address, int value);
    // P<sfr>=<value>; false (nothing sent) for a name without an address.
    bool SetRegi(const QString& name, const QString& valueText);
    // Z0/z0,<address> of "path:line", or of the first later line with code; false (nothing sent)
    // when no line from there to the end of the file has code.
    bool Break(const QString& location);
    bool Clear(const QString& location);
    // Z1I/Z1X (set) or z1I/z1X (clear),<address>; area is 'I' or 'X'.
    void HardwareBreak(bool set, char area, int address);
    // The raw payload of a "protocol" command: its third word, or its second without a third.
    void Protocol(const QString& commandText);

    // TC from the session's HEX image; TD from the monitor image of the device. False (nothing
    // sent) when the image cannot be read.
    bool DownloadTarget();
    bool DownloadMonitor();
    void SendDownload(const QByteArray& hexText, DownloadStream::Kind kind);

private:
    bool SendBreakpoint(const QString& location, bool set);
    int LineAddress(const QString& location) const;
    void ForceEmulatorMemoryForVo80z510();

    IFrameSink& m_sink;
    CSettingsStore& m_settings;
    IUserInterface& m_ui;
    LinkViews m_views;
    QString m_targetImagePath;
};
