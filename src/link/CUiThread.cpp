#include "link/CUiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <condition_variable>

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
    if (IsCurrent()) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    Post([&] {
        work();
        std::lock_guard lock(mutex);
        done = true;
        changed.notify_one();  // under the lock: the caller's stack holds `changed`
    });
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return done; });
}

void CUiThread::Post(std::function<void()> work) const
{
    {
        std::lock_guard lock(m_mutex);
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
    work();
}
