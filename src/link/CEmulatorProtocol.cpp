/*
 * Builds the payload for each emulator request and writes the finished frame to the sink. The
 * encoders pass their payload to SendPayload, which wraps it with Frame; Download alone writes to
 * the sink itself, because its stream mixes texts with raw bytes. The sink reference is the only
 * state kept between calls, so the sink must outlive this object.
 */
#include "link/CEmulatorProtocol.h"

#include "link/IFrameSink.h"
#include "link/LinkText.h"

#include <QRegularExpression>

using LinkText::Hex;

namespace {

// Keeps the low 16 bits, so the field stays four digits wide: 0x12345 gives 2345 and -1 gives
// FFFF.
QByteArray Address(int address, bool upperCase = true)
{
    return Hex(static_cast<std::uint32_t>(address) & 0xFFFFu, 4, upperCase);
}

// Picks `off` when the emulator's own resource is used, and `on` for the target's.
QByteArray OnOff(bool emulator, const char* off, const char* on)
{
    return QByteArray(emulator ? off : on);
}

// Area prefix of a memory read or write: 'I' for internal data (areas 1 and 2), 'X' for external.
char AreaLetter(const std::optional<VariableLocation>& where)
{
    // The zero character marks a variable without a place; Display and SetValue answer it with an
    // empty payload, so a frame still goes out.
    if (!where) {
        return '\0';
    }
    return AreaLetterOf(where->area);
}

}  // namespace

CEmulatorProtocol::CEmulatorProtocol(IFrameSink& sink) : m_sink(sink)
{}

QByteArray CEmulatorProtocol::Frame(const QByteArray& payload)
{
    // The 8-bit sum wraps modulo 256 and covers the payload only, not the '+', '$' or '#'. For
    // "pc", 0x70 + 0x63 = 0xD3, giving "+$pc#D3"; an empty payload gives "+$#00".
    std::uint8_t sum = 0;
    for (const char c : payload) {
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    }
    return "+$" + payload + '#' + Hex(sum, 2);
}

void CEmulatorProtocol::SendPayload(const QByteArray& payload)
{
    m_sink.SendText(Frame(payload));
}

void CEmulatorProtocol::Continue()
{
    SendPayload("c");
}
void CEmulatorProtocol::Stepi()
{
    SendPayload("s");
}
void CEmulatorProtocol::Stop()
{
    SendPayload("k");
}
// Sends the same bytes as Stop, so the frame alone cannot tell the two apart; the sequencer's
// current command does.
void CEmulatorProtocol::Quit()
{
    SendPayload("k");
}
void CEmulatorProtocol::ResetAndRun()
{
    SendPayload("I");
}
void CEmulatorProtocol::TestR()
{
    SendPayload("r");
}
void CEmulatorProtocol::TestRst()
{
    SendPayload("RST");
}
void CEmulatorProtocol::Sfr()
{
    SendPayload("g");
}
void CEmulatorProtocol::Pc()
{
    SendPayload("pc");
}

void CEmulatorProtocol::Regi(int psw)
{
    // The bank number times 8 is the address of its first register: PSW 0x18 selects bank 3, so
    // the payload is "mI,0018,0008".
    const int bank = (psw >> 3) & 3;
    SendPayload("mI," + Address(8 * bank) + ",0008");
}

void CEmulatorProtocol::SetPll(const QString& clockFinal)
{
    SendPayload("pS," + clockFinal.toLatin1());
}

void CEmulatorProtocol::SetRom(bool emulator)
{
    SendPayload("hROM," + OnOff(emulator, "00", "03"));
}

void CEmulatorProtocol::SetRam(bool emulator)
{
    SendPayload("hRAM," + OnOff(emulator, "00", "03"));
}

void CEmulatorProtocol::SetClock(bool emulator)
{
    SendPayload("hCLK," + OnOff(emulator, "00", "01"));
}

void CEmulatorProtocol::SetReset(bool emulator)
{
    SendPayload("hRST," + OnOff(emulator, "00", "01"));
}

void CEmulatorProtocol::Display(const std::optional<VariableLocation>& where)
{
    const char area = AreaLetter(where);
    if (area == '\0') {
        SendPayload({});
        return;
    }
    SendPayload(QByteArray("m") + area + ',' + Address(where->address) + ',' +
                Hex(static_cast<std::uint32_t>(where->size), 4));
}

void CEmulatorProtocol::SetValue(const std::optional<VariableLocation>& where, std::uint32_t value,
                                 bool mostSignificantFirst)
{
    const char area = AreaLetter(where);
    if (area == '\0') {
        SendPayload({});
        return;
    }
    QByteArray payload = QByteArray("M") + area + ',' + Address(where->address) + ',' +
                         Hex(static_cast<std::uint32_t>(where->size), 4) + ':';
    const int size = where->size;
    if (size == 1 || size == 2 || size == 4) {
        // The value is cut to the variable's width, so it always gives exactly `size` bytes.
        const std::uint32_t mask = size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
        const QByteArray digits = Hex(value & mask, 2 * size);
        for (int i = 0; i < size; ++i) {
            // Each pair of digits is one byte, and pair 0 is the most significant. For 0x1234 in
            // two bytes the digits are "1234", sent as "3412", or unchanged when the most
            // significant byte goes first.
            const int pair = mostSignificantFirst ? i : size - 1 - i;
            payload += digits.mid(2 * pair, 2);
        }
    }
    SendPayload(payload);
}

void CEmulatorProtocol::WriteBytes(char area, int address, const QByteArray& digits)
{
    // Two digits make one byte, so "0A0B" is announced with length 0002.
    SendPayload(QByteArray("M") + area + ',' + Address(address) + ',' +
                Hex(static_cast<std::uint32_t>(digits.size() / 2), 4) + ':' + digits);
}

void CEmulatorProtocol::MemoryWrite(int space, int address, int value)
{
    static constexpr char kLetters[] = {'C', 'I', 'X'};
    // The space indexes kLetters, so the range check must come before the lookup.
    if (space < 0 || space > 2) {
        SendPayload({});
        return;
    }
    SendPayload(QByteArray("M") + kLetters[space] + ',' + Address(address, false) +
                ",0001:" + Hex(static_cast<std::uint32_t>(value) & 0xFFu, 2, false));
}

void CEmulatorProtocol::SetRegi(int sfrAddress, std::uint32_t value)
{
    // Both numbers are cut to 8 bits to keep the fields two digits wide: address 0xE0 with value
    // 0x105 gives "PE0=05".
    SendPayload('P' + Hex(static_cast<std::uint32_t>(sfrAddress) & 0xFFu, 2) + '=' +
                Hex(value & 0xFFu, 2));
}

void CEmulatorProtocol::Breakpoint(bool set, int address)
{
    SendPayload((set ? "Z0," : "z0,") + Address(address));
}

void CEmulatorProtocol::HardwareBreak(bool set, char area, int address)
{
    SendPayload(QByteArray(set ? "Z1" : "z1") + area + ',' + Address(address));
}

void CEmulatorProtocol::Protocol(const QString& commandText)
{
    static const QRegularExpression kSeparators(QStringLiteral("[ \r\n]+"));
    const QStringList words = commandText.split(kSeparators, Qt::SkipEmptyParts);
    // A command with only one word yields an empty payload, since value(1) returns an empty string
    // when out of range.
    const QString payload = words.size() >= 3 ? words[2] : words.value(1);
    SendPayload(payload.toLatin1());
}

void CEmulatorProtocol::Download(const QByteArray& hexText, DownloadStream::Kind kind)
{
    const DownloadStream::Stream stream = DownloadStream::Build(hexText, kind);
    m_sink.SendText(stream.header);
    // The raw bytes bypass Frame, so nothing is added to them here; they must go out between the
    // header and the trailer.
    for (const char c : stream.raw) {
        m_sink.WriteRawByte(static_cast<std::uint8_t>(c));
    }
    m_sink.SendText(stream.trailer);
}
