#pragma once

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

// The single-slot mailbox between the serial reader and the one consumer waiting for a reply
// (the debugger's sequencer worker or a programming worker). State 0 empty, 1 reply ready,
// 2 timed out. A mutex and condition variable replace polling: a delivery, a time-out, a lost
// device or Wake() after an outside flag changed wakes the waiter at once.
class CReplySlot {
public:
    enum State : std::uint8_t { Empty = 0, Ready = 1, TimedOut = 2 };
    enum class Outcome { Reply, TimedOut, Aborted, Lost, Pending };
    using Abort = std::function<bool()>;

    explicit CReplySlot(std::size_t textBytes);

    // Reader: waits while a reply or a time-out is still pending; false when `abort` ended it.
    bool WaitUntilEmpty(const Abort& abort);
    // Reader: stores the text (cut to the slot's size, less the terminating NUL) and sets state 1.
    void Deliver(const QByteArray& text);

    // Time-out timer: sets state 2 when nothing has arrived. A reply that is already waiting
    // wins over a time-out that fires too late to matter (false then).
    bool MarkTimedOut();

    // Consumer: waits until the state is not 0, the device is lost or `abort` holds.
    // `limit` bounds the wait (Pending when it passes; none: wait for one of those).
    Outcome Wait(const Abort& abort, std::optional<std::chrono::milliseconds> limit = std::nullopt);
    State CurrentState() const;
    QByteArray Text() const;
    // Consumer: the reply has been taken (text cleared, state 0); lets the reader deliver again.
    void Release();

    // Start of a conversation: empty text, state 0, not lost.
    void Reset();
    // The device went away: waiters wake with Outcome::Lost until Reset.
    void MarkLost();
    bool Lost() const;
    // Re-evaluates the waiters' abort conditions after an outside flag changed.
    void Wake();

private:
    const std::size_t m_textBytes;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_text;
    State m_state = Empty;
    bool m_lost = false;
};
