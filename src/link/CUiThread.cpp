/*
 * Runs work on the thread that created the object, using a locked queue and one posted Qt event
 * per piece. Post queues the work and wakes m_pump, whose event handler calls RunNext; Run, when
 * called from another thread, posts too and then blocks on an atomic until the work has finished.
 */
#include "link/CUiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

const QEvent::Type kWorkEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

// Lives on the user-interface thread; each of its work events runs the next piece of work.
class CUiThread::CPump : public QObject {
public:
    explicit CPump(const CUiThread& owner) : m_owner(owner) {}

    bool event(QEvent* e) override
    {
        if (e->type() != kWorkEvent) {
            return QObject::event(e);
        }
        m_owner.RunNext();
        return true;
    }

private:
    const CUiThread& m_owner;
};

CUiThread::CUiThread() : m_pump(std::make_unique<CPump>(*this))
{}

CUiThread::~CUiThread() = default;

bool CUiThread::IsCurrent() const
{
    return QThread::currentThread() == m_pump->thread();
}

void CUiThread::Run(const std::function<void()>& work) const
{
    // Waiting here on the user-interface thread would deadlock, since that thread could not run
    // the event it waits for.
    if (IsCurrent()) {
        work();
        return;
    }
    // Shared: the user-interface thread may still be in notify_one when the caller returns.
    const auto done = std::make_shared<std::atomic<int>>(0);
    Post([&work, done] {
        work();
        done->store(1, std::memory_order_release);
        done->notify_one();
    });
    done->wait(0, std::memory_order_acquire);
}

void CUiThread::Post(std::function<void()> work) const
{
    {
        std::lock_guard lock(m_mutex);
        // Queued before the event is posted, or the event could find the queue empty and the work
        // would be left behind.
        m_queue.push_back(std::move(work));
    }
    QCoreApplication::postEvent(m_pump.get(), new QEvent(kWorkEvent));
}

void CUiThread::RunNext() const
{
    std::function<void()> work;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.empty()) {
            return;
        }
        work = std::move(m_queue.front());
        m_queue.pop_front();
    }
    // Runs without the lock, so the work may call Post itself.
    work();
}
