/*
 * Runs one search at a time on a worker thread; m_running guards Start, and m_cancel carries the
 * stop signal to the search.
 */
#include "ide/CFindInFiles.h"

#include "ide/FindSearchRun.h"
#include "seam/IUserInterface.h"

#include <QCoreApplication>

#include <chrono>

CFindInFiles::CFindInFiles(IUserInterface& ui) : m_ui(ui)
{}

CFindInFiles::~CFindInFiles()
{
    m_cancel = true;
    JoinWorker();
}

bool CFindInFiles::Start(const Request& request)
{
    if (m_running) {
        return false;
    }
    // A search that ended by itself leaves its thread joinable, and assigning a new thread over it
    // would terminate the program.
    JoinWorker();
    if (request.nextPane) {
        m_ui.NextFindTab();
    }
    m_ui.ClearFind();
    m_running = true;
    // The worker gets its own copy of the request before Start returns.
    m_worker = std::thread(&CFindInFiles::Run, this, request);
    return true;
}

void CFindInFiles::Run(Request request)
{
    CFindSearchRun(request, m_ui, m_cancel).Run();
    {
        // The flag changes under the mutex so that Cancel cannot miss the wake-up between its test
        // and its wait.
        std::lock_guard lock(m_endMutex);
        m_running = false;
    }
    m_ended.notify_all();
    emit Finished();
}

void CFindInFiles::Cancel()
{
    if (!m_running) {
        return;
    }
    m_cancel = true;
    std::unique_lock lock(m_endMutex);
    while (m_running) {
        // The worker may be appending to the output pane, whose widgets live on this thread.
        lock.unlock();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        lock.lock();
        m_ended.wait_for(lock, std::chrono::milliseconds(10), [this] { return !m_running; });
    }
    lock.unlock();
    JoinWorker();
    // Reset only after the join, or the worker could miss the signal.
    m_cancel = false;
}

void CFindInFiles::Wait()
{
    JoinWorker();
}

void CFindInFiles::JoinWorker()
{
    if (m_worker.joinable()) {
        m_worker.join();
    }
}
