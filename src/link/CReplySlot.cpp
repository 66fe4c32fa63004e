/*
 * Passes one reply at a time from the reader to the consumer, with one mutex guarding the text,
 * the state and the lost flag. The reader calls WaitUntilEmpty and then Deliver; the consumer
 * calls Wait, reads Text and calls Release, which lets the reader go on. Abort callbacks run with
 * the mutex held, so they must not call back into the slot.
 */
#include "link/CReplySlot.h"

#include <algorithm>

namespace {

// Worst-case interval at which abort conditions are re-read should a flag change without a
// Wake(). Wake-ups come through the condition variable; this never delays a reply.
constexpr std::chrono::milliseconds kRecheck{10};

}  // namespace

CReplySlot::CReplySlot(std::size_t textBytes) : m_textBytes(textBytes)
{}

bool CReplySlot::WaitUntilEmpty(const Abort& abort)
{
    std::unique_lock lock(m_mutex);
    while (m_state != Empty) {
        if (abort && abort()) {
            return false;
        }
        m_changed.wait_for(lock, kRecheck);
    }
    // Abort is asked again even when the slot was empty from the start.
    return !(abort && abort());
}

void CReplySlot::Deliver(const QByteArray& text)
{
    {
        std::lock_guard lock(m_mutex);
        // Overwrites whatever is there without checking the state, hence the need for
        // WaitUntilEmpty first.
        m_text = text.left(static_cast<qsizetype>(m_textBytes - 1));
        m_state = Ready;
    }
    m_changed.notify_all();
}

bool CReplySlot::MarkTimedOut()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state != Empty) {
            return false;
        }
        m_state = TimedOut;
    }
    m_changed.notify_all();
    return true;
}

CReplySlot::Outcome CReplySlot::Wait(const Abort& abort,
                                     std::optional<std::chrono::milliseconds> limit)
{
    // Fixed once, so early wake-ups do not extend the limit.
    const auto deadline =
        std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Tested before abort and loss, so a reply already delivered is still handed over. The
        // state stays Ready until Release.
        if (m_state == Ready) {
            return Outcome::Reply;
        }
        if (m_state == TimedOut) {
            return Outcome::TimedOut;
        }
        if (abort && abort()) {
            return Outcome::Aborted;
        }
        if (m_lost) {
            return Outcome::Lost;
        }
        const auto now = std::chrono::steady_clock::now();
        if (limit && now >= deadline) {
            return Outcome::Pending;
        }
        // With 4 ms left it sleeps at most 4 ms, not the full recheck interval.
        m_changed.wait_for(
            lock, limit ? std::min<std::chrono::steady_clock::duration>(kRecheck, deadline - now)
                        : std::chrono::steady_clock::duration(kRecheck));
    }
}

CReplySlot::State CReplySlot::CurrentState() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

QByteArray CReplySlot::Text() const
{
    std::lock_guard lock(m_mutex);
    return m_text;
}

void CReplySlot::Release()
{
    {
        std::lock_guard lock(m_mutex);
        m_text.clear();
        // The lost flag is left alone here; only Reset clears it.
        m_state = Empty;
    }
    m_changed.notify_all();
}

void CReplySlot::Reset()
{
    {
        std::lock_guard lock(m_mutex);
        m_text.clear();
        m_state = Empty;
        m_lost = false;
    }
    m_changed.notify_all();
}

void CReplySlot::MarkLost()
{
    {
        std::lock_guard lock(m_mutex);
        m_lost = true;
    }
    m_changed.notify_all();
}

bool CReplySlot::Lost() const
{
    std::lock_guard lock(m_mutex);
    return m_lost;
}

void CReplySlot::Wake()
{
    {
        // Taking the lock, though nothing is changed, keeps the notification from falling between
        // a waiter's abort check and its sleep.
        std::lock_guard lock(m_mutex);
    }
    m_changed.notify_all();
}
