/*
 * Carries out the debugger's text commands: a handler takes its argument apart, looks up what it
 * needs in the session settings or the attached views, and passes the result to the emulator
 * protocol. It returns true once the protocol has been called, and false when the command was
 * refused or dealt with locally; the watch handlers return true while their evaluation is waiting.
 * A view may be absent, so each use checks for null and falls back to a default or a refusal. The
 * settings are shared under a mutex, and handlers work on copies of them.
 */
#include "link/CCommandActions.h"

#include "host/NumberText.h"
#include "link/BreakpointLine.h"
#include "link/CCommandSequencer.h"
#include "link/CEmulatorProtocol.h"
#include "link/DownloadImages.h"
#include "link/LinkText.h"
#include "seam/IUserInterface.h"

#include <QRegularExpression>

namespace {

// "first,rest": the text before the first comma, and the text after it.
std::pair<QString, QString> SplitAtComma(const QString& arguments)
{
    // Only the first comma splits, so "a,b,c" gives "a" and "b,c". Without a comma the whole text
    // is the first part and the second is empty.
    const qsizetype comma = arguments.indexOf(u',');
    if (comma < 0) {
        return {arguments, QString()};
    }
    return {arguments.left(comma), arguments.mid(comma + 1)};
}

// Decimal, or hexadecimal when the text starts with the marker (which is dropped).
std::uint32_t ParseValue(const QString& text, bool hexadecimal)
{
    if (hexadecimal) {
        // The two marker characters are dropped unchecked, so "0X1F" is parsed as "1F". The caller
        // must have looked for the marker before passing true.
        return NumberText::ParseHex(QStringView(text).mid(2));
    }
    return static_cast<std::uint32_t>(NumberText::ParseDecimal(text));
}

}  // namespace

CCommandActions::CCommandActions(CCommandSequencer& sequencer, CEmulatorProtocol& protocol,
                                 IUserInterface& ui)
    : m_sequencer(sequencer),
      m_protocol(protocol),
      m_ui(ui)
{}

void CCommandActions::UseSettings(const SessionSettings& settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = settings;
}

// Returns a copy made under the lock, so a handler can go on using it after UseSettings has
// replaced the settings. A reference would let the strings change while they are being read.
SessionSettings CCommandActions::Settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

QString CCommandActions::MemoryReadBuffer() const
{
    std::lock_guard lock(m_mutex);
    return m_memoryReadBuffer;
}

// ---- commands without arguments ----

bool CCommandActions::Pc(const CommandText&)
{
    m_protocol.Pc();
    return true;
}

bool CCommandActions::Sfr(const CommandText&)
{
    m_protocol.Sfr();
    return true;
}

bool CCommandActions::Regi(const CommandText&)
{
    // The protocol is given the last PSW the register view knows, or 0 when there is no such view.
    m_protocol.Regi(m_views.registers != nullptr ? m_views.registers->LastPsw() : 0);
    return true;
}

bool CCommandActions::Stop(const CommandText&)
{
    // The watchdog is armed before the command goes out, so its time already covers the sending
    // and an emulator that never answers.
    m_ui.ArmTimer(IUserInterface::TimerStopWatchdog, m_sequencer.StopWatchdogMs());
    m_protocol.Stop();
    m_ui.AppendDebug(QStringLiteral(">Stop\n"));
    return true;
}

bool CCommandActions::SetPll(const CommandText&)
{
    m_protocol.SetPll(Settings().clockFinal);
    return true;
}

bool CCommandActions::SetRom(const CommandText&)
{
    m_protocol.SetRom(Settings().emulatorRom);
    return true;
}

bool CCommandActions::SetRam(const CommandText&)
{
    m_protocol.SetRam(Settings().emulatorRam);
    return true;
}

bool CCommandActions::SetClock(const CommandText&)
{
    m_protocol.SetClock(Settings().emulatorClock);
    return true;
}

bool CCommandActions::SetReset(const CommandText&)
{
    m_protocol.SetReset(Settings().emulatorReset);
    return true;
}

bool CCommandActions::ResetAndRun(const CommandText&)
{
    m_protocol.ResetAndRun();
    m_ui.AppendDebug(QStringLiteral(">Start\n"));
    m_ui.SetDebugStatus(QStringLiteral("RUN"));
    return true;
}

bool CCommandActions::TestRst(const CommandText&)
{
    m_protocol.TestRst();
    return true;
}

bool CCommandActions::Continue(const CommandText&)
{
    m_protocol.Continue();
    return true;
}

bool CCommandActions::TestR(const CommandText&)
{
    m_protocol.TestR();
    m_ui.AppendDebug(QStringLiteral(">Reset\n"));
    return true;
}

bool CCommandActions::Quit(const CommandText&)
{
    m_protocol.Quit();
    return true;
}

bool CCommandActions::Stepi(const CommandText&)
{
    m_protocol.Stepi();
    return true;
}

// ---- downloads: the images are read here, the streams built by the encoder ----

bool CCommandActions::DownloadTarget(const CommandText&)
{
    // The image is loaded in full before the protocol is touched, so a file that cannot be used
    // ends the command with nothing sent.
    const auto image = DownloadImages::TargetImage(Settings().targetImagePath);
    if (!image) {
        return false;
    }
    m_protocol.Download(*image, DownloadStream::Kind::TargetCode);
    return true;
}

bool CCommandActions::DownloadMonitor(const CommandText&)
{
    const auto image = DownloadImages::MonitorImage(Settings().deviceOption);
    if (!image) {
        return false;
    }
    m_protocol.Download(*image, DownloadStream::Kind::Monitor);
    return true;
}

// ---- local commands ----

bool CCommandActions::Disassemble(const CommandText&)
{
    if (m_views.disassembly != nullptr) {
        m_views.disassembly->RefreshAroundProgramCounter();
    }
    // False even after a refresh, since no command went to the emulator and there is no reply to
    // wait for.
    return false;
}

bool CCommandActions::ProcessingEnding(const CommandText& command)
{
    m_ui.HandOver(IUserInterface::HandOverCommand, command.text);
    return false;
}

bool CCommandActions::StartWatch(IWatchEvaluator::Kind kind, const CommandText& command)
{
    // The continuation is current before the evaluation can send its read, so the read's reply
    // is routed to it whichever thread takes it.
    m_sequencer.SetCurrentCommand((kind == IWatchEvaluator::Kind::Pointer
                                       ? CommandName::kWatchPointerContinue
                                       : CommandName::kWatchArrayContinue)
                                      .toString());
    // Without a watch view the pass counts as Failed, so the handler returns false instead of
    // leaving the command waiting for a reply.
    const auto pass = m_views.watches != nullptr
                          ? m_views.watches->StartEvaluation(kind, command.argument.trimmed())
                          : IWatchEvaluator::Pass::Failed;
    return pass == IWatchEvaluator::Pass::Waiting;
}

bool CCommandActions::ContinueWatch(IWatchEvaluator::Kind kind)
{
    // Takes up the evaluation that StartWatch began. Waiting means that it needs another reply;
    // with any other result this command is over.
    const auto pass = m_views.watches != nullptr ? m_views.watches->ContinueEvaluation(kind)
                                                 : IWatchEvaluator::Pass::Failed;
    return pass == IWatchEvaluator::Pass::Waiting;
}

bool CCommandActions::StartPointerWatch(const CommandText& command)
{
    return StartWatch(IWatchEvaluator::Kind::Pointer, command);
}

bool CCommandActions::StartArrayWatch(const CommandText& command)
{
    return StartWatch(IWatchEvaluator::Kind::Array, command);
}

bool CCommandActions::ContinuePointerWatch(const CommandText&)
{
    return ContinueWatch(IWatchEvaluator::Kind::Pointer);
}

bool CCommandActions::ContinueArrayWatch(const CommandText&)
{
    return ContinueWatch(IWatchEvaluator::Kind::Array);
}

// ---- commands with arguments ----

bool CCommandActions::Protocol(const CommandText& command)
{
    m_protocol.Protocol(command.text);
    return true;
}

bool CCommandActions::Display(const CommandText& command)
{
    const QString name = command.argument.trimmed();
    // An unknown name is not refused here: the protocol is called with an empty location, and the
    // handler still returns true.
    m_protocol.Display(m_views.variables != nullptr ? m_views.variables->LocateVariable(name)
                                                    : std::nullopt);
    return true;
}

bool CCommandActions::SetValue(const CommandText& command)
{
    const auto [name, valueText] = SplitAtComma(command.argument);
    const auto where =
        m_views.variables != nullptr ? m_views.variables->LocateVariable(name) : std::nullopt;
    // The byte order comes from the settings at the moment of the command, so a change made in
    // between applies to the next value set.
    m_protocol.SetValue(where, ParseValue(valueText, valueText.startsWith(u"0X")),
                        Settings().keilByteOrder);
    return true;
}

// "WriteBytes,<I|X|C>,<hex address>,<hex digits, lowest address first>": anything else sends
// nothing.
bool CCommandActions::WriteBytes(const CommandText& command)
{
    const QStringList parts = command.argument.split(u',');
    // One to sixteen whole bytes: "0aff" passes as two, while "0af" fails because a digit is left
    // without its pair.
    static const QRegularExpression kDigits(QStringLiteral("^([0-9A-Fa-f]{2}){1,16}$"));
    bool ok = false;
    // value(1) yields an empty string when the part is missing, where parts[1] would be out of
    // range. The conversion then clears ok, which the test below refuses.
    const uint address = parts.value(1).toUInt(&ok, 16);
    // The order of the tests matters: the part count and the length of the first part must hold
    // before parts[0][0] and parts[2] are read. "X,1F00,0aff" passes and goes out as area X,
    // address 0x1F00 and digits "0AFF".
    if (parts.size() != 3 || parts[0].size() != 1 || !QStringView(u"IXC").contains(parts[0][0]) ||
        !ok || address > 0xFFFF || !kDigits.match(parts[2]).hasMatch()) {
        return false;
    }
    m_protocol.WriteBytes(parts[0][0].toLatin1(), static_cast<int>(address),
                          parts[2].toUpper().toLatin1());
    return true;
}

bool CCommandActions::SetRegi(const CommandText& command)
{
    const auto [name, valueText] = SplitAtComma(command.argument);
    const int address = m_views.registers != nullptr ? m_views.registers->SfrAddress(name) : -1;
    // A negative address stands for an unknown register name or a missing register view; either
    // way nothing is sent.
    if (address < 0) {
        return false;
    }
    m_protocol.SetRegi(address, ParseValue(valueText, valueText.contains(u"0x")));
    // Addresses 00 and 01 are the program counter's bytes: the debugger reads where it now is.
    if (address == 0x00 || address == 0x01) {
        // Queued after the register write, so that the program counter is read back with the new
        // byte in place. Either byte alone moves it, hence the test for both addresses.
        m_sequencer.QueueCommand(QStringLiteral("PcMoved"));
    }
    return true;
}

bool CCommandActions::MemoryWrite(const CommandText& command)
{
    const auto [address, value] = SplitAtComma(command.argument);
    // Without a memory view the space is -1, and it is the protocol that has to deal with that
    // value.
    const int space = m_views.memory != nullptr ? m_views.memory->SelectedSpace() : -1;
    m_protocol.MemoryWrite(space, NumberText::ParseDecimal(address),
                           NumberText::ParseDecimal(value));
    return true;
}

// "StepStack,<hex address>": the byte there and the one above it (a return address pushed low
// byte first).
bool CCommandActions::StepStack(const CommandText& command)
{
    const int address = static_cast<int>(NumberText::ParseHex(command.argument.trimmed()));
    // The mask keeps the address within one byte: 107 hexadecimal becomes 0x07.
    m_protocol.Display(VariableLocation{address & 0xFF, 2, 2});
    return true;
}

// Common path of Break and Clear. Both resolve the line in the same way, so clearing reaches the
// address that setting used as long as the line table is unchanged. A clear that finds no address
// returns false without a message.
bool CCommandActions::SendBreakpoint(const CommandText& command, bool set)
{
    const int address = m_views.lines != nullptr
                            ? BreakpointAddress(command.argument.trimmed(), *m_views.lines)
                            : -1;
    if (address < 0) {
        // Refused aloud: a breakpoint the program can never reach must not look set.
        if (set) {
            m_ui.AppendDebug(kBreakpointNotSet.arg(command.argument.trimmed()));
        }
        return false;
    }
    m_protocol.Breakpoint(set, address);
    // Address 0 is sent like the others; the added line only informs the user, and only when
    // setting.
    if (set && address == 0) {
        m_ui.AppendDebug(QStringLiteral(">Cannot Break at 0x0000\n"));
    }
    return true;
}

bool CCommandActions::Break(const CommandText& command)
{
    return SendBreakpoint(command, true);
}

bool CCommandActions::Clear(const CommandText& command)
{
    return SendBreakpoint(command, false);
}

// An address that does not parse or fit its area (a workspace edited by hand) sends nothing.
bool CCommandActions::SendDataBreak(bool set, char area, const CommandText& command)
{
    const auto address = LinkText::ParseDataAddress(command.argument, area == 'I' ? 0xFF : 0xFFFF);
    if (!address) {
        // Only setting reports a bad address; clearing one just returns false.
        if (set) {
            m_ui.AppendDebug(QStringLiteral(">H/W breakpoint address not valid for %1: %2\n")
                             .arg(area == 'I' ? QStringLiteral("IDATA") : QStringLiteral("XDATA"),
                                  command.argument.trimmed()));
        }
        return false;
    }
    m_protocol.HardwareBreak(set, area, *address);
    return true;
}

bool CCommandActions::SetInternalDataBreak(const CommandText& command)
{
    return SendDataBreak(true, 'I', command);
}

bool CCommandActions::ClearInternalDataBreak(const CommandText& command)
{
    return SendDataBreak(false, 'I', command);
}

bool CCommandActions::SetExternalDataBreak(const CommandText& command)
{
    return SendDataBreak(true, 'X', command);
}

bool CCommandActions::ClearExternalDataBreak(const CommandText& command)
{
    return SendDataBreak(false, 'X', command);
}
