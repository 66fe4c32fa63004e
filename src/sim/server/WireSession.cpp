/*
 * Routes each parsed message by its kind to the emulator or the programmer and passes their
 * non-empty replies to one sink.
 */
#include "server/WireSession.h"

namespace Sim {

// The emulator reaches the programmer's flash chip through its first callback, so m_programmer is
// declared before m_emulator: it is built first and destroyed last.
CWireSession::CWireSession(const CSessionConfig& config, TSink sink)
    : m_sink(std::move(sink)),
      m_programmer(config.device.writerIndex, config.writerStatus, config.eraseMs),
      m_emulator(
          *config.device.sfrList, [this]() -> CFlashChip& { return m_programmer.Chip(); },
          [this](std::string reply) { Send(std::move(reply)); })
{
    m_emulator.Runner().SetClockHz(config.clockHz);
}

void CWireSession::Send(std::string reply)
{
    if (!reply.empty()) {
        m_sink(std::move(reply));
    }
}

// True means that a role took the message, even when its reply is empty and nothing is sent.
bool CWireSession::Handle(const CWireMessage& message)
{
    switch (message.kind) {
    case EWireKind::DebugFrame:
        Send(m_emulator.HandleFrame(message.text));
        return true;
    case EWireKind::Download:
        Send(m_emulator.HandleDownload(message));
        return true;
    case EWireKind::WriterText:
    case EWireKind::FlashFrame:
        Send(m_programmer.Handle(message));
        return true;
    default:
        return false;
    }
}

}  // namespace Sim
