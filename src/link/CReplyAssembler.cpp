/*
 * Collects queued bytes in a fixed buffer until a reply ends two characters after a '#'. Run pops
 * the bytes and passes each to Store; when Store reports an end that may be delivered, TakeText
 * copies the text out and resets the state.
 */
#include "link/CReplyAssembler.h"

#include <cstring>

CReplyAssembler::CReplyAssembler(Variant variant)
    : m_variant(variant),
      m_limit(variant == Variant::Debugger ? kDebuggerLimit : kFlashWriterLimit)
{}

void CReplyAssembler::Reset()
{
    m_length = 0;
    m_hashSeen = false;
    m_end = 0;
}

bool CReplyAssembler::Store(std::uint8_t c, Result& result)
{
    // Checked before the write, so the index stays in range; the current byte then starts the new
    // text.
    if (m_length == m_limit) {
        result.droppedBytes += m_length;
        Reset();
    }
    if (c == '#') {
        m_hashSeen = true;
        // In +$pc#D3 the '#' has index 4, so storing index 6 completes the reply.
        m_end = m_length + 2;
    }
    m_buffer[m_length] = c;
    const bool complete = m_hashSeen && m_end == m_length;
    ++m_length;
    return complete;
}

QByteArray CReplyAssembler::TakeText()
{
    const void* nul = std::memchr(m_buffer.data(), 0, m_length);
    const std::size_t size =
        nul != nullptr
            ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - m_buffer.data())
            : m_length;
    QByteArray text(reinterpret_cast<const char*>(m_buffer.data()), static_cast<qsizetype>(size));
    Reset();
    return text;
}

CReplyAssembler::Result CReplyAssembler::Run(CByteQueue& queue)
{
    Result result;
    if (m_variant == Variant::FlashWriter) {
        while (!queue.Empty()) {
            if (Store(queue.Pop(), result)) {
                result.reply = TakeText();
                break;
            }
        }
        return result;
    }
    // A frame end in the middle of the burst is not delivered: later bytes join the same text
    // and a later '#' sets a new end.
    const std::size_t n = queue.Count();
    for (std::size_t i = 0; i < n; ++i) {
        // Store must stand first in the condition, since every byte has to be stored whatever its
        // position.
        if (Store(queue.Pop(), result) && i == n - 1) {
            result.reply = TakeText();
        }
    }
    return result;
}
