// Routing of replies by the command they answer.
#include "link/CCommandSequencer.h"

#include "link/CTargetLink.h"
#include "link/ISessionHooks.h"
#include "link/LinkText.h"
#include "seam/IUserInterface.h"

#include <QRegularExpression>

namespace {

// Build-state bits during which replies belong to the build output.
constexpr int kBuildBusyBits = 1 | 2 | 4 | 16;
// A chunked memory read decodes at most 512 bytes from at most 1024 characters.
constexpr qsizetype kMemoryReadCharacters = 2 * CCommandSequencer::kMemoryBlockBytes;

// The payload: from the third character (after one '+' and the '$') up to the '#'.
QString PayloadOf(const QString& reply)
{
    const qsizetype hash = reply.indexOf(u'#', 2);
    return hash < 0 ? QString() : reply.mid(2, hash - 2);
}

// Hexadecimal byte pairs into a zero-filled block; decoding stops at the first bad pair.
std::array<std::uint8_t, CCommandSequencer::kMemoryBlockBytes> DecodeBlock(const QString& hex)
{
    std::array<std::uint8_t, CCommandSequencer::kMemoryBlockBytes> block{};
    const qsizetype pairs = std::min<qsizetype>(hex.size(), kMemoryReadCharacters) / 2;
    for (qsizetype i = 0; i < pairs; ++i) {
        const int high = LinkText::HexDigitValue(hex[2 * i]);
        const int low = LinkText::HexDigitValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            break;
        }
        block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return block;
}

}  // namespace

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

QString CCommandSequencer::MemoryReadBuffer() const
{
    std::lock_guard lock(m_routeMutex);
    return m_memoryReadBuffer;
}

void CCommandSequencer::RouteReply(const QString& reply)
{
    const int buildState = m_link.BuildState().load();
    if (buildState == 1 || buildState == 2) {
        m_ui.AppendBuild(reply);
        return;
    }
    if ((buildState & kBuildBusyBits) != 0) {
        {
            std::lock_guard lock(m_routeMutex);
            m_accumulatedReply += reply;
        }
        m_ui.AppendBuild(reply);
        return;
    }
    const QString command = CurrentCommand().left(100);
    {
        std::lock_guard lock(m_routeMutex);
        m_accumulatedReply = reply;
    }
    // A complete reply has its '#' three characters before its end; anything else is dropped
    // and the command stays current.
    if (reply.size() < 3 || reply[reply.size() - 3] != u'#') {
        return;
    }
    SetCurrentCommand(QString());
    RouteByCommand(command, reply);
    std::lock_guard lock(m_routeMutex);
    m_accumulatedReply.clear();
}

void CCommandSequencer::RouteByCommand(const QString& command, const QString& reply)
{
    using Kind = IWatchEvaluator::Kind;
    if (command == u"pc") {
        if (m_views.programCounter != nullptr) {
            m_views.programCounter->HandleProgramCounter(reply);
        }
    } else if (command == u"ResetAndRun" || command == u"Continue") {
        if (reply.contains(u"OK") && m_views.session != nullptr) {
            m_views.session->OnTargetRunning();
        }
    } else if (command == u"Sfr") {
        if (m_views.registers != nullptr) {
            m_views.registers->ReceiveSfrReply(reply);
        }
    } else if (command == u"Regi") {
        if (m_views.registers != nullptr) {
            m_views.registers->ReceiveRegisterReply(reply);
        }
    } else if (command.startsWith(u"Display")) {
        if (m_views.watches != nullptr) {
            m_views.watches->StoreValue(command.mid(7).trimmed(), PayloadOf(reply));
        }
    } else if (command.startsWith(u"protocol")) {
        RouteMemoryRead(command, PayloadOf(reply));
    } else if (command == u"WatchPointerContinue" || command == u"WatchArrayContinue") {
        if (m_views.watches != nullptr) {
            m_views.watches->ResumeWithReply(
                command == u"WatchPointerContinue" ? Kind::Pointer : Kind::Array, reply);
        }
    }
}

// "protocol start|continue|finish <read>": the payloads of a chunked read are joined; finish
// hands the decoded 512-byte block to the memory window.
void CCommandSequencer::RouteMemoryRead(const QString& command, const QString& payload)
{
    static const QRegularExpression kSeparators(QStringLiteral("[ \r\n]+"));
    const QString word = command.split(kSeparators, Qt::SkipEmptyParts).value(1);
    QString finished;
    {
        std::lock_guard lock(m_routeMutex);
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
