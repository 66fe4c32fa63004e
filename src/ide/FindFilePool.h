#pragma once

#include "ide/FindLineMatcher.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Searches the files of one Find in Files run on several threads and hands their results back
// in the order the files were added, so the output reads as if one thread had searched them.
// Each file's result is its lines of the Find tab, "path(line):text\n", and their count.
// Add and TakeNext belong to one thread (the run's worker); the searches run on the pool's own.
class CFindFilePool {
public:
    struct Result {
        QString text;
        int count = 0;
    };

    // threads 0: one per processor, at most kMaxThreads.
    CFindFilePool(const CFindLineMatcher& matcher, const std::atomic<bool>& cancel,
                  unsigned threads = 0);
    ~CFindFilePool();
    CFindFilePool(const CFindFilePool&) = delete;
    CFindFilePool& operator=(const CFindFilePool&) = delete;

    static constexpr unsigned kMaxThreads = 8;

    // Files in the order their results are to come back; the threads are woken once for them.
    void Add(const QStringList& paths);
    // Files added and not yet taken.
    std::size_t Outstanding() const { return m_jobs.size(); }
    // True when the oldest file added is searched.
    bool NextReady();
    // Waits for the oldest file added and gives its result; false when none is outstanding.
    bool TakeNext(Result& result);

private:
    struct Job {
        QString path;
        Result result;
        bool done = false;
    };
    void Work();

    const CFindLineMatcher& m_matcher;
    const std::atomic<bool>& m_cancel;
    std::mutex m_mutex;
    std::condition_variable m_queued;  // a job to start, or the end
    std::condition_variable m_finished;
    std::deque<std::shared_ptr<Job>> m_jobs;  // in the order added; guarded by m_mutex
    std::size_t m_started = 0;                // jobs at the front of m_jobs a thread has taken
    bool m_ending = false;
    // Wake-ups cost more than small files' searches: threads are signalled only when one
    // sleeps, and the taker only when it waits.
    unsigned m_sleeping = 0;
    bool m_taking = false;
    std::vector<std::thread> m_threads;
};
