/*
 * Runs queued batch files one after another on a single worker thread, which the first accepted
 * start creates. Start reads the file, queues its path and text as a job and wakes the worker; the
 * worker takes the job, sets the window title, interprets the text, puts the title back and calls
 * the end handling, which may queue the next job. One mutex guards the queue and the active,
 * ending, cancelling and quit flags, and it is released before a callback or a title hand-over.
 * Shutdown raises the quit flag, cancels the child process and joins the worker.
 */
#include "build/CBatchRunner.h"

#include "build/CBatchInterpreter.h"
#include "host/Paths.h"
#include "seam/IUserInterface.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

CBatchRunner::CBatchRunner(IUserInterface& ui) : m_ui(ui)
{}

CBatchRunner::~CBatchRunner()
{
    Shutdown();
}

void CBatchRunner::Shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_queue.clear();
    }
    m_child.Cancel();
    m_wake.notify_all();
    // There is no thread to join when no Start was accepted or an earlier Shutdown has joined it,
    // so the destructor's call after an explicit Shutdown ends here.
    if (!m_worker.joinable()) {
        return;
    }
    // The worker may be waiting for a title hand-over to this thread: serve it while waiting.
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread()) {
        while (!m_workerDone.load()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    m_worker.join();
}

QString CBatchRunner::TitleFor(const QString& batchPath)
{
    const QString name = Host::FileNameOf(batchPath).toLower();
    if (name == u"libcomp.bat") {
        return kApplicationName + " - Make Lib";
    }
    if (name == u"comp.bat") {
        return kApplicationName + " - Compile";
    }
    if (name == u"link.bat") {
        return kApplicationName + " - Link";
    }
    return kApplicationName + " - " + batchPath;
}

void CBatchRunner::Output(const QString& text)
{
    if (m_callbacks.onOutput) {
        m_callbacks.onOutput(text);
    }
}

bool CBatchRunner::Start(const QString& batchPath)
{
    QFile file(batchPath);
    if (!QFileInfo(batchPath).isFile() || !file.open(QIODevice::ReadOnly)) {
        Output(kUnableToStart.arg(batchPath));
        return false;
    }
    // The text is taken now, so writing the same batch file again does not change a job that is
    // still queued.
    Job job{QFileInfo(batchPath).absoluteFilePath(), QString::fromLocal8Bit(file.readAll())};
    bool busy = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_quit) {
            return false;
        }
        // Read before the push, or the new job itself would count as a batch in the way.
        busy = m_active || !m_queue.empty();
        m_queue.push_back(std::move(job));
        if (!m_worker.joinable()) {
            m_worker = std::thread([this] { WorkerLoop(); });
        }
    }
    if (busy) {
        m_ui.MessageBox(kNotCompleted);
    }
    m_wake.notify_all();
    return true;
}

bool CBatchRunner::IsRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_active || m_ending || !m_queue.empty();
}

void CBatchRunner::Cancel()
{
    {
        std::lock_guard lock(m_mutex);
        // A cancel while idle must leave no mark: the flag is cleared only after a job's turn, so
        // the next batch started would be skipped.
        if (!m_active && !m_ending && m_queue.empty()) {
            return;
        }
        m_cancelling = true;
    }
    m_child.Cancel();
}

void CBatchRunner::WorkerLoop()
{
    for (;;) {
        Job job;
        bool run = true;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_quit) {
                break;
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_active = true;
            // A cancel ends every batch until the runner is idle, including those the end
            // handling starts; each still gets its end handling, so the steps wind down.
            run = !m_cancelling;
        }
        if (run) {
            RunJob(job);
        }
        {
            // Finished before the end handling, which may start the next batch without being
            // told "not completed!"; IsRunning stays true until the handling is done.
            std::lock_guard lock(m_mutex);
            m_active = false;
            m_ending = true;
        }
        if (m_callbacks.onEnded) {
            m_callbacks.onEnded(job.path);
        }
        bool idle = false;
        {
            std::lock_guard lock(m_mutex);
            m_ending = false;
            idle = m_queue.empty() && !m_quit;
            // The cancel lasts while jobs remain. If batch A is cancelled and its end handling
            // queues B, the queue is not empty here, so B is skipped too; after B's end handling
            // the flag falls and the child can be used again.
            if (m_queue.empty() && m_cancelling) {
                m_cancelling = false;
                m_child.Reset();
            }
        }
        // Called without the lock, since the callback may call Start or IsRunning, which take the
        // same non-recursive mutex.
        if (idle && m_callbacks.onIdle) {
            m_callbacks.onIdle();
        }
    }
    m_workerDone.store(true);
}

void CBatchRunner::RunJob(const Job& job)
{
    const QString previousTitle = m_ui.Title();
    m_ui.HandOver(IUserInterface::HandOverTitle, TitleFor(job.path));
    if (m_callbacks.onStarted) {
        m_callbacks.onStarted(job.path);
    }
    CBatchInterpreter interpreter(m_child);
    interpreter.Run(job.text, Host::DirectoryOf(job.path),
                    [this](const QString& text) { Output(text); });
    // Restored before the end handling, so the next batch saves the real title and not this
    // step's.
    m_ui.HandOver(IUserInterface::HandOverTitle, previousTitle);
}
