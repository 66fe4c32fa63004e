// Routing of replies: by the build state, then by the command they answer.
#include "build/BuildState.h"
#include "host/NumberText.h"
#include "link/CCommandActions.h"
#include "link/CCommandSequencer.h"
#include "link/ISessionHooks.h"
#include "link/LinkText.h"
#include "link/NamedCommand.h"
#include "seam/IUserInterface.h"

#include <QRegularExpression>

namespace {

// While a build step runs, replies are build output: during a compile alone only in the BUILD
// tab, during the others also in the accumulated reply (the build log). Bit 1, which no build
// step of this pipeline sets, counts as a step as well.
constexpr int kBitOne = 1;
constexpr int kStepBits =
    kBitOne | CBuildState::Compiling | CBuildState::Linking | CBuildState::MakingLibrary;
// A chunked memory read decodes at most 512 bytes from at most 1024 characters.
constexpr qsizetype kMemoryReadCharacters = 2 * CCommandActions::kMemoryBlockBytes;
// A reply routing remembers of its command.
constexpr qsizetype kRememberedCommand = 100;

// The payload: from the third character (after one '+' and the '$') up to the '#'.
QString PayloadOf(const QString& reply)
{
    const qsizetype hash = reply.indexOf(u'#', 2);
    return hash < 0 ? QString() : reply.mid(2, hash - 2);
}

// A complete reply has its '#' three characters before its end.
bool IsComplete(const QString& reply)
{
    return reply.size() >= 3 && reply[reply.size() - 3] == u'#';
}

// Hexadecimal byte pairs into a zero-filled block; decoding stops at the first bad pair.
std::array<std::uint8_t, CCommandActions::kMemoryBlockBytes> DecodeBlock(const QString& hex)
{
    std::array<std::uint8_t, CCommandActions::kMemoryBlockBytes> block{};
    const qsizetype pairs = std::min<qsizetype>(hex.size(), kMemoryReadCharacters) / 2;
    for (qsizetype i = 0; i < pairs; ++i) {
        const int high = NumberText::HexDigitValue(hex[2 * i]);
        const int low = NumberText::HexDigitValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            break;
        }
        block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return block;
}

// The emulator's error replies and what they mean.
QString ErrorReplyMeaning(const QString& payload)
{
    if (payload == u"E01") {
        return QStringLiteral("the emulator does not know the command");
    }
    if (payload == u"E02") {
        return QStringLiteral("a field of the command is malformed or out of range");
    }
    if (payload == u"E03") {
        return QStringLiteral("the target is running (stop it first)");
    }
    if (payload == u"E04") {
        return QStringLiteral("the chip's lock byte forbids emulation");
    }
    return {};
}

}  // namespace

// ---- the sequencer: build output, or the answered command's receiver ----

bool CCommandSequencer::BuildStepRunning() const
{
    return (m_buildState.Value() & kStepBits) != 0;
}

QString CCommandSequencer::AccumulatedReply() const
{
    std::lock_guard lock(m_routeMutex);
    return m_accumulatedReply;
}

void CCommandSequencer::ResetAccumulatedReply()
{
    std::lock_guard lock(m_routeMutex);
    m_accumulatedReply.clear();
}

void CCommandSequencer::RouteReply(const QString& reply)
{
    const int buildState = m_buildState.Value();
    if (buildState == kBitOne || buildState == CBuildState::Compiling) {
        m_ui.AppendBuild(reply);
        return;
    }
    if ((buildState & kStepBits) != 0) {
        {
            std::lock_guard lock(m_routeMutex);
            m_accumulatedReply += reply;
        }
        m_ui.AppendBuild(reply);
        return;
    }
    const QString command = CurrentCommand().left(kRememberedCommand);
    {
        std::lock_guard lock(m_routeMutex);
        m_accumulatedReply = reply;
    }
    // An incomplete reply is dropped and the command stays current.
    if (!IsComplete(reply)) {
        return;
    }
    SetCurrentCommand(QString());
    ReportErrorReply(command, reply);
    const NamedCommand& answered = NamedCommand::Find(command);
    if (answered.route != nullptr) {
        (m_actions.*answered.route)(answered.Split(command), reply);
    }
    std::lock_guard lock(m_routeMutex);
    m_accumulatedReply.clear();
}

// An error reply is shown with its meaning and the command it answers; it is then routed as any
// reply (a receiver that waits for "OK" finds none).
void CCommandSequencer::ReportErrorReply(const QString& command, const QString& reply)
{
    const QString payload = PayloadOf(reply);
    const QString meaning = ErrorReplyMeaning(payload);
    if (meaning.isEmpty()) {
        return;
    }
    const QString name = command.trimmed().isEmpty() ? QStringLiteral("(none)") : command.trimmed();
    m_ui.AppendDebug(QStringLiteral(">Emulator error %1: %2 (command %3)\n")
                         .arg(payload, meaning, name));
    if (m_views.session != nullptr) {
        m_views.session->OnCommandRefused(command.trimmed(), payload);
    }
}

// ---- the receivers ----

void CCommandActions::RouteProgramCounter(const CommandText&, const QString& reply)
{
    if (m_views.programCounter != nullptr) {
        m_views.programCounter->HandleProgramCounter(reply);
    }
}

void CCommandActions::RouteStepFrame(const CommandText&, const QString& reply)
{
    if (m_views.programCounter != nullptr) {
        m_views.programCounter->HandleStepFrame(reply);
    }
}

void CCommandActions::RouteStepStack(const CommandText&, const QString& reply)
{
    if (m_views.programCounter != nullptr) {
        m_views.programCounter->HandleStepStack(reply);
    }
}

void CCommandActions::RouteProgramCounterMoved(const CommandText&, const QString& reply)
{
    if (m_views.programCounter != nullptr) {
        m_views.programCounter->HandleProgramCounterMoved(reply);
    }
}

// Only the presence of "OK" matters: the target runs.
void CCommandActions::RouteRunning(const CommandText&, const QString& reply)
{
    if (reply.contains(u"OK") && m_views.session != nullptr) {
        m_views.session->OnTargetRunning();
    }
}

void CCommandActions::RouteSfr(const CommandText&, const QString& reply)
{
    if (m_views.registers != nullptr) {
        m_views.registers->ReceiveSfrReply(reply);
    }
}

void CCommandActions::RouteRegisters(const CommandText&, const QString& reply)
{
    if (m_views.registers != nullptr) {
        m_views.registers->ReceiveRegisterReply(reply);
    }
}

void CCommandActions::RouteWatchValue(const CommandText& command, const QString& reply)
{
    if (m_views.watches != nullptr) {
        m_views.watches->StoreValue(command.argument.trimmed(), PayloadOf(reply));
    }
}

void CCommandActions::RoutePointerWatch(const CommandText&, const QString& reply)
{
    if (m_views.watches != nullptr) {
        m_views.watches->ResumeWithReply(IWatchEvaluator::Kind::Pointer, reply);
    }
}

void CCommandActions::RouteArrayWatch(const CommandText&, const QString& reply)
{
    if (m_views.watches != nullptr) {
        m_views.watches->ResumeWithReply(IWatchEvaluator::Kind::Array, reply);
    }
}

// "protocol start|continue|finish <read>": the payloads of a chunked read are joined; finish
// hands the decoded 512-byte block to the memory window. Other second words do nothing.
void CCommandActions::RouteMemoryRead(const CommandText& command, const QString& reply)
{
    static const QRegularExpression kSeparators(QStringLiteral("[ \r\n]+"));
    const QString word = command.text.split(kSeparators, Qt::SkipEmptyParts).value(1);
    const QString payload = PayloadOf(reply);
    QString finished;
    {
        std::lock_guard lock(m_mutex);
        if (word == u"start") {
            m_memoryReadBuffer = payload;
        } else if (word == u"continue" || word == u"finish") {
            m_memoryReadBuffer += payload;
        } else {
            return;
        }
        // Only the first 1024 characters are ever decoded; keep no more.
        m_memoryReadBuffer.truncate(kMemoryReadCharacters);
        if (word == u"finish") {
            finished = m_memoryReadBuffer;
        }
    }
    if (word == u"finish" && m_views.memory != nullptr) {
        m_views.memory->ReceiveBlock(DecodeBlock(finished));
    }
}
