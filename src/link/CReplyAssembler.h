#pragma once

#include "link/CByteQueue.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <optional>

// Cuts the received byte stream into replies. Grammar: a reply is every byte received since the
// previous reply up to and including the two characters after a '#' (leading '+' and any junk
// before the '$' belong to it; checksums are not verified here). The state carries over from one
// run to the next, so a reply may arrive in any number of pieces.
//
// Debugger variant: a reply is handed out only when its end is the last byte received so far;
// frames that arrive back to back reach the consumer as one text. At most 1999 bytes (the reply
// text is NUL-terminated in a 2000-byte buffer).
// Flash-writer variant: the first complete reply is handed out at once and scanning stops; the
// bytes behind it stay queued for the next run. At most 255 bytes (an 8-bit length).
//
// A reply that would outgrow its limit is not one the emulator sends: the partial text is
// dropped (counted in droppedBytes for the traffic log) and assembly starts afresh, so nothing
// is ever written outside the buffer.
class CReplyAssembler {
public:
    enum class Variant { Debugger, FlashWriter };
    static constexpr std::size_t kDebuggerLimit = 1999;
    static constexpr std::size_t kFlashWriterLimit = 255;

    struct Result {
        std::optional<QByteArray> reply;  // the text up to its first NUL, as consumers read it
        std::size_t droppedBytes = 0;
    };

    explicit CReplyAssembler(Variant variant);

    // Debugger: consumes every byte queued now. Flash writer: consumes up to the first reply end.
    Result Run(CByteQueue& queue);
    void Reset();

    std::size_t Length() const { return m_length; }
    std::size_t Limit() const { return m_limit; }

private:
    // Stores one byte; true when it completes a frame.
    bool Store(std::uint8_t c, Result& result);
    QByteArray TakeText();

    Variant m_variant;
    std::size_t m_limit;
    std::array<std::uint8_t, kDebuggerLimit + 1> m_buffer{};
    std::size_t m_length = 0;
    bool m_hashSeen = false;
    std::size_t m_end = 0;
};
