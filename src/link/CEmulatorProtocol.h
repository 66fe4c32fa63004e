#pragma once

#include "link/DownloadStream.h"
#include "link/ITargetViews.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

class IFrameSink;

// One encoder per emulator command. Frame grammar (PC to emulator):
//   '+' '$' payload '#' checksum
// payload: printable ASCII without '$' or '#', possibly empty; checksum: the payload bytes summed
// modulo 256, two upper-case hexadecimal digits. Every frame starts with '+'; frames are never
// repeated or negatively acknowledged (a lost frame ends in the sequencer's reply time-out).
// Addresses go out as four hexadecimal digits (16 bits).
//
// The encoders only encode: everything a payload depends on is an argument (the settings, the
// windows' state, the line's address, the image's text), and they report nothing. They send
// and return; replies are the sequencer's business. Any thread; one command at a time.
class CEmulatorProtocol {
public:
    explicit CEmulatorProtocol(IFrameSink& sink);

    static QByteArray Frame(const QByteArray& payload);
    void SendPayload(const QByteArray& payload);

    void Continue();     // c
    void Stepi();        // s
    void Stop();         // k
    void Quit();         // k
    void ResetAndRun();  // I
    void TestR();        // r
    void TestRst();      // RST
    void Sfr();          // g
    void Pc();           // pc
    // mI,<8 x register bank>,0008: the bank is bits 4..3 of the PSW.
    void Regi(int psw);
    // pS,<the PLL word>
    void SetPll(const QString& clockFinal);
    // hROM/hRAM,00 for the emulator's memory, else 03; hCLK/hRST,00 for the emulator's clock or
    // reset, else 01.
    void SetRom(bool emulator);
    void SetRam(bool emulator);
    void SetClock(bool emulator);
    void SetReset(bool emulator);

    // mI/mX,<address>,<size> of the variable; the empty frame when it has no place.
    void Display(const std::optional<VariableLocation>& where);
    // MI/MX,<address>,<size>: and the value's bytes, least significant first (most significant
    // first in the KEIL byte order); the empty frame when the variable has no place.
    void SetValue(const std::optional<VariableLocation>& where, std::uint32_t value,
                  bool mostSignificantFirst);
    // MC/MI/MX,<address>,0001:<byte> in lower case, by the memory window's space; the empty
    // frame for any other space.
    void MemoryWrite(int space, int address, int value);
    // "M<area>,%4.4X,%4.4X:<digits>": the bytes of `digits` (pairs, lowest address first).
    void WriteBytes(char area, int address, const QByteArray& digits);
    // P<sfr>=<value>
    void SetRegi(int sfrAddress, std::uint32_t value);
    // Z0 (set) or z0 (clear),<code address>
    void Breakpoint(bool set, int address);
    // Z1I/Z1X (set) or z1I/z1X (clear),<address>; area is 'I' or 'X'.
    void HardwareBreak(bool set, char area, int address);
    // The raw payload of a "protocol" command: its third word, or its second without a third.
    void Protocol(const QString& commandText);

    // TC (target code) or TD (monitor) from Intel HEX text: the header and trailer as texts, the
    // records' raw bytes one write each.
    void Download(const QByteArray& hexText, DownloadStream::Kind kind);

private:
    IFrameSink& m_sink;
};
