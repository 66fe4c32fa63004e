/*
 * Runs file searches on worker threads and returns their results in the order queued, whatever
 * order they end in. Add appends jobs to a deque, Work takes the first unstarted one and searches
 * it with the mutex released, and TakeNext waits for the front job. One mutex guards the deque,
 * the done flags and the counters that decide whether a wake-up is needed.
 */
#include "ide/FindFilePool.h"

#include "ide/FindFileSearch.h"

#include <algorithm>

CFindFilePool::CFindFilePool(const CFindLineMatcher& matcher, const std::atomic<bool>& cancel,
                             unsigned threads)
    : m_matcher(matcher),
      m_cancel(cancel)
{
    if (threads == 0) {
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    }
    for (unsigned i = 0; i < threads; ++i) {
        m_threads.emplace_back(&CFindFilePool::Work, this);
    }
}

CFindFilePool::~CFindFilePool()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_queued.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

void CFindFilePool::Add(const QStringList& paths)
{
    if (paths.isEmpty()) {
        return;
    }
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        for (const QString& path : paths) {
            auto job = std::make_shared<Job>();
            job->path = path;
            m_jobs.push_back(std::move(job));
        }
        wake = m_sleeping != 0;
    }
    if (wake) {
        m_queued.notify_all();
    }
}

bool CFindFilePool::NextReady()
{
    std::lock_guard lock(m_mutex);
    return !m_jobs.empty() && m_jobs.front()->done;
}

bool CFindFilePool::TakeNext(Result& result)
{
    std::unique_lock lock(m_mutex);
    if (m_jobs.empty()) {
        return false;
    }
    m_taking = true;
    // A later job may finish first and wake this wait; testing the front job keeps the order.
    m_finished.wait(lock, [this] { return m_jobs.front()->done; });
    m_taking = false;
    result = std::move(m_jobs.front()->result);
    m_jobs.pop_front();
    // m_started is an index from the front, so it shifts with the pop: 5 jobs with 3 started
    // become 4 with 2, and m_jobs[2] is still the next to start.
    --m_started;
    return true;
}

// Each thread keeps one file searcher (and its buffers) for all the files it takes.
void CFindFilePool::Work()
{
    CFindFileSearch search(m_matcher);
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_sleeping;
        m_queued.wait(lock, [this] { return m_ending || m_started < m_jobs.size(); });
        --m_sleeping;
        if (m_ending) {
            return;
        }
        const std::shared_ptr<Job> job = m_jobs[m_started++];
        lock.unlock();
        // Filled without the lock: the taker reads it only once done is set under the mutex.
        Result& result = job->result;
        // After a cancel the search is skipped but the job is still marked done, or TakeNext would
        // wait for it forever.
        if (!m_cancel.load(std::memory_order_relaxed)) {
            search.Search(job->path, m_cancel, [&](int lineNumber, std::string_view text) {
                ++result.count;
                result.text += job->path;
                result.text += u'(';
                result.text += QString::number(lineNumber);
                result.text += QStringLiteral("):");
                result.text += CFindLineMatcher::DecodeLine(text);
                result.text += u'\n';
            });
        }
        lock.lock();
        job->done = true;
        if (m_taking) {
            m_finished.notify_one();
        }
    }
}
