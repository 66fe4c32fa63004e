#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// The user-interface thread as the link reaches it: the thread that created this object (the
// link's objects are created there, as the user interface itself is). Its event loop runs the
// work handed to it, one piece per event, in the order handed over, among the thread's other
// events.
//
// Run is the synchronous hand-over: the caller blocks until the work has run there, so the
// user-interface thread must not wait for the caller without running its events (it never
// does: waits for a worker run the event loop). Post is for threads that must never block on the
// user interface (the serial reader): the work runs later, and is dropped when this object goes
// first. The work itself passes through a queue of our own, so the hand-over is visible to
// ThreadSanitizer as the synchronisation it is.
class CUiThread {
public:
    CUiThread();
    ~CUiThread();
    CUiThread(const CUiThread&) = delete;
    CUiThread& operator=(const CUiThread&) = delete;

    bool IsCurrent() const;
    // Runs the work on the user-interface thread and returns when it has run (at once, directly,
    // when called there).
    void Run(const std::function<void()>& work) const;
    // Queues the work for the user-interface thread and returns at once.
    void Post(std::function<void()> work) const;

private:
    class CPump;
    void RunNext() const;

    std::unique_ptr<CPump> m_pump;
    mutable std::mutex m_mutex;
    mutable std::deque<std::function<void()>> m_queue;
};
