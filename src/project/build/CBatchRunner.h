#pragma once

#include "host/CChildProcess.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class IUserInterface;

// The child-process runner of the build: runs one batch file at a time on its worker thread
// through CBatchInterpreter, in the batch file's directory, and reports through callbacks.
//   onStarted(path)  the batch began (the window title then names the step)
//   onOutput(text)   echoed lines and the tools' output, in pieces, in order
//   onEnded(path)    the batch ended and the title is restored; the caller's step handling
//                    (and the start of the next batch) runs here
//   onIdle()         the end handling is done and no batch is queued (IsRunning is false)
// A Start while a batch runs shows "not completed!" and queues the new batch behind it, so two
// batches never run in the same directory at once.
//
// Thread rules: Start, IsRunning and Cancel from any thread, including inside the callbacks.
// The callbacks run on the worker thread. The title changes are hand-overs to the
// user-interface thread, so that thread must keep its event loop running while a batch runs
// (the destructor does so itself while it waits).
class CBatchRunner {
public:
    static inline const QString kNotCompleted = QStringLiteral("not completed!");
    static inline const QString kUnableToStart = QStringLiteral("Unable to start %1\n");
    static inline const QString kApplicationName = QStringLiteral("KORVAN");

    struct Callbacks {
        std::function<void(const QString& batchPath)> onStarted;
        std::function<void(const QString& text)> onOutput;
        std::function<void(const QString& batchPath)> onEnded;
        std::function<void()> onIdle;
    };

    explicit CBatchRunner(IUserInterface& ui);
    ~CBatchRunner();
    CBatchRunner(const CBatchRunner&) = delete;
    CBatchRunner& operator=(const CBatchRunner&) = delete;

    // Set before the first Start.
    void SetCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    // Reads the batch file and queues it. A file that cannot be read gives "Unable to start
    // <path>\n" on the output and false; nothing runs and no callback follows.
    bool Start(const QString& batchPath);
    // True from Start until the last queued batch and its end handling are done.
    bool IsRunning() const;
    // Ends the batch under way (its tools included) and every batch queued or started before
    // the runner is idle again; each still gets its onEnded, so the caller's steps wind down.
    void Cancel();

    // Ends the batch under way and the worker for good: nothing queued runs, no Start is taken,
    // and no callback runs once this returns. Called from the user-interface thread (it serves
    // the title hand-overs while it waits); a second call does nothing.
    void Shutdown();

    // The main window title while a batch runs: "KORVAN - Compile" for comp.bat,
    // "KORVAN - Link" for link.bat, "KORVAN - Make Lib" for libcomp.bat, else
    // "KORVAN - " + path.
    static QString TitleFor(const QString& batchPath);

private:
    struct Job {
        QString path;
        QString text;
    };

    void WorkerLoop();
    void RunJob(const Job& job);
    void Output(const QString& text);

    IUserInterface& m_ui;
    Callbacks m_callbacks;
    Host::CChildProcess m_child;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    bool m_active = false;  // a batch runs
    bool m_ending = false;  // its end handling runs
    bool m_cancelling = false;
    bool m_quit = false;
    std::atomic<bool> m_workerDone{false};
    std::thread m_worker;
};
