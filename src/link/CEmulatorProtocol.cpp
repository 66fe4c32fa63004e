#include "link/CEmulatorProtocol.h"

#include "debuginfo/ILineAddressLookup.h"
#include "host/Paths.h"
#include "link/IFrameSink.h"
#include "link/LinkText.h"
#include "link/MonitorImages.h"
#include "seam/IUserInterface.h"
#include "settings/CSettingsStore.h"

#include <QFile>
#include <QRegularExpression>

using LinkText::Hex;

namespace {

QByteArray Address(int address, bool upperCase = true)
{
    return Hex(static_cast<std::uint32_t>(address) & 0xFFFFu, 4, upperCase);
}

QByteArray OnOff(const QString& setting, const char* off, const char* on)
{
    return QByteArray(setting == u"0" ? off : on);
}

// Area prefix of a memory read or write: 'I' for internal data (areas 1 and 2), 'X' for external.
char AreaLetter(int area)
{
    return area == 3 ? 'X' : (area == 1 || area == 2 ? 'I' : '\0');
}

// The number of newline characters in a file, -1 when it cannot be read.
long long CountLines(const QString& path)
{
    QFile file(Host::ResolveCaseInsensitive(Host::ToHostPath(path)));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    long long lines = 0;
    while (!file.atEnd()) {
        lines += file.read(1 << 16).count('\n');
    }
    return lines;
}

}  // namespace

CEmulatorProtocol::CEmulatorProtocol(IFrameSink& sink, CSettingsStore& settings, IUserInterface& ui)
    : m_sink(sink),
      m_settings(settings),
      m_ui(ui)
{}

QByteArray CEmulatorProtocol::Frame(const QByteArray& payload)
{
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
void CEmulatorProtocol::Quit()
{
    SendPayload("k");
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

void CEmulatorProtocol::Stop()
{
    SendPayload("k");
    m_ui.AppendDebug(QStringLiteral(">Stop\n"));
}

void CEmulatorProtocol::ResetAndRun()
{
    SendPayload("I");
    m_ui.AppendDebug(QStringLiteral(">Start\n"));
    m_ui.SetDebugStatus(QStringLiteral("RUN"));
}

void CEmulatorProtocol::TestR()
{
    SendPayload("r");
    m_ui.AppendDebug(QStringLiteral(">Reset\n"));
}

void CEmulatorProtocol::Regi()
{
    const int psw = m_views.registers != nullptr ? m_views.registers->LastPsw() : 0;
    const int bank = (psw >> 3) & 3;
    SendPayload("mI," + Address(8 * bank) + ",0008");
}

void CEmulatorProtocol::SetPll()
{
    SendPayload("pS," + m_settings.m_CLOCKFINAL.toLatin1());
}

void CEmulatorProtocol::ForceEmulatorMemoryForVo80z510()
{
    if (m_settings.m_Device.trimmed() == kDeviceVo80z510) {
        m_settings.m_EMULROM = QStringLiteral("0");
        m_settings.m_EMULRAM = QStringLiteral("0");
    }
}

void CEmulatorProtocol::SetRom()
{
    ForceEmulatorMemoryForVo80z510();
    SendPayload("hROM," + OnOff(m_settings.m_EMULROM, "00", "03"));
}

void CEmulatorProtocol::SetRam()
{
    ForceEmulatorMemoryForVo80z510();
    SendPayload("hRAM," + OnOff(m_settings.m_EMULRAM, "00", "03"));
}

void CEmulatorProtocol::SetClock()
{
    SendPayload("hCLK," + OnOff(m_settings.m_EMULCLOCK, "00", "01"));
}

void CEmulatorProtocol::SetReset()
{
    SendPayload("hRST," + OnOff(m_settings.m_EMULRESET, "00", "01"));
}

void CEmulatorProtocol::Display(const QString& name)
{
    const auto where =
        m_views.variables != nullptr ? m_views.variables->LocateVariable(name) : std::nullopt;
    const char area = where ? AreaLetter(where->area) : '\0';
    if (area == '\0') {
        SendPayload({});
        return;
    }
    SendPayload(QByteArray("m") + area + ',' + Address(where->address) + ',' +
                Hex(static_cast<std::uint32_t>(where->size), 4));
}

void CEmulatorProtocol::SetValue(const QString& name, const QString& valueText)
{
    const auto where =
        m_views.variables != nullptr ? m_views.variables->LocateVariable(name) : std::nullopt;
    const char area = where ? AreaLetter(where->area) : '\0';
    if (area == '\0') {
        SendPayload({});
        return;
    }
    QByteArray payload = QByteArray("M") + area + ',' + Address(where->address) + ',' +
                         Hex(static_cast<std::uint32_t>(where->size), 4) + ':';
    const std::uint32_t value = valueText.startsWith(u"0X")
                                    ? LinkText::ParseHex(QStringView(valueText).mid(2))
                                    : static_cast<std::uint32_t>(LinkText::ParseDecimal(valueText));
    const int size = where->size;
    if (size == 1 || size == 2 || size == 4) {
        // The value is cut to the variable's width, so it always gives exactly `size` bytes.
        const std::uint32_t mask = size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
        const QByteArray digits = Hex(value & mask, 2 * size);
        const bool mostSignificantFirst = m_settings.m_CompilerStyle == kStyleKeil;
        for (int i = 0; i < size; ++i) {
            const int pair = mostSignificantFirst ? i : size - 1 - i;
            payload += digits.mid(2 * pair, 2);
        }
    }
    SendPayload(payload);
}

void CEmulatorProtocol::MemoryWrite(int address, int value)
{
    const int space = m_views.memory != nullptr ? m_views.memory->SelectedSpace() : -1;
    static constexpr char kLetters[] = {'C', 'I', 'X'};
    if (space < 0 || space > 2) {
        SendPayload({});
        return;
    }
    SendPayload(QByteArray("M") + kLetters[space] + ',' + Address(address, false) +
                ",0001:" + Hex(static_cast<std::uint32_t>(value) & 0xFFu, 2, false));
}

bool CEmulatorProtocol::SetRegi(const QString& name, const QString& valueText)
{
    const int address = m_views.registers != nullptr ? m_views.registers->SfrAddress(name) : -1;
    if (address < 0) {
        return false;
    }
    const std::uint32_t value = valueText.contains(u"0x")
                                    ? LinkText::ParseHex(QStringView(valueText).mid(2))
                                    : static_cast<std::uint32_t>(LinkText::ParseDecimal(valueText));
    SendPayload('P' + Hex(static_cast<std::uint32_t>(address) & 0xFFu, 2) + '=' +
                Hex(value & 0xFFu, 2));
    return true;
}

int CEmulatorProtocol::LineAddress(const QString& location) const
{
    const qsizetype colon = location.lastIndexOf(u':');
    if (colon < 0 || m_views.lines == nullptr) {
        return -1;
    }
    const QString path = location.left(colon);
    const QString fileName = Host::FileNameOf(path);
    const long long lines = CountLines(path);
    long long line = LinkText::ParseDecimal(QStringView(location).mid(colon + 1));
    do {
        const int address = m_views.lines->FindAddress(fileName, static_cast<int>(line));
        if (address >= 0) {
            return address;
        }
        ++line;
    } while (line <= lines);
    return -1;
}

bool CEmulatorProtocol::SendBreakpoint(const QString& location, bool set)
{
    const int address = LineAddress(location);
    if (address < 0) {
        return false;
    }
    SendPayload((set ? "Z0," : "z0,") + Address(address));
    if (set && address == 0) {
        m_ui.AppendDebug(QStringLiteral(">Cannot Break at 0x0000\n"));
    }
    return true;
}

bool CEmulatorProtocol::Break(const QString& location)
{
    return SendBreakpoint(location, true);
}

bool CEmulatorProtocol::Clear(const QString& location)
{
    return SendBreakpoint(location, false);
}

void CEmulatorProtocol::HardwareBreak(bool set, char area, int address)
{
    SendPayload(QByteArray(set ? "Z1" : "z1") + area + ',' + Address(address));
}

void CEmulatorProtocol::Protocol(const QString& commandText)
{
    static const QRegularExpression kSeparators(QStringLiteral("[ \r\n]+"));
    const QStringList words = commandText.split(kSeparators, Qt::SkipEmptyParts);
    const QString payload = words.size() >= 3 ? words[2] : words.value(1);
    SendPayload(payload.toLatin1());
}

void CEmulatorProtocol::SendDownload(const QByteArray& hexText, DownloadStream::Kind kind)
{
    const DownloadStream::Stream stream = DownloadStream::Build(hexText, kind);
    m_sink.SendText(stream.header);
    for (const char c : stream.raw) {
        m_sink.WriteRawByte(static_cast<std::uint8_t>(c));
    }
    m_sink.SendText(stream.trailer);
}

bool CEmulatorProtocol::DownloadTarget()
{
    QFile file(Host::ResolveCaseInsensitive(Host::ToHostPath(m_targetImagePath)));
    if (m_targetImagePath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    SendDownload(file.readAll(), DownloadStream::Kind::TargetCode);
    return true;
}

bool CEmulatorProtocol::DownloadMonitor()
{
    const auto image = MonitorImages::ForDevice(m_settings.m_Device);
    if (!image) {
        return false;
    }
    SendDownload(*image, DownloadStream::Kind::Monitor);
    return true;
}
