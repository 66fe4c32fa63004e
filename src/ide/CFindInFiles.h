#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class IUserInterface;

// Find in Files: searches the files of a folder (and its subfolders) for a text on a worker
// thread and lists every matching line in the current Find in Files tab of the output pane.
//
// Output, through IUserInterface::AppendFind:
//   "Searching for '<text>'...\n"
//   one line "<folder>/<file>(<line>):<text of the line>\n" per matching line (at most once per
//     line, the line's text as read); <folder> is the searched folder's absolute path, followed by
//     the subfolder names on the way down (ParseFindResultLine reads such a line back);
//   "<n> occurrence(s) have been found.\n", or "Cannot find the string '<text>'.\n" when none, or
//     "Canceled\n" when cancelled.
//
// The walk: in each folder, for each pattern of the list in order, every file whose name matches
// it (without regard to case; "*.*" matches every name), in name order; then, with SubFolders,
// each subfolder in name order. A folder that cannot be listed gives nothing, a file that cannot
// be opened or holds a NUL byte in its first block is passed over, both without a message.
// Symbolic links to folders are not followed (a link to a parent would never end); links to
// files are searched.
//
// Start, Cancel and the destructor belong to the user-interface thread. Only one search runs at
// a time; the worker reads only its own copy of the request.
class CFindInFiles : public QObject {
    Q_OBJECT
public:
    enum Flag { SubFolders = 1, MatchCase = 4, WholeWord = 8 };

    struct Request {
        QString text;
        QString folder;
        QString patterns;  // separated by semicolons: "*.c;*.h"
        int flags = 0;
        bool nextPane = false;  // write to the next Find in Files tab
    };

    static inline const QString kCanceled = QStringLiteral("Canceled\n");

    explicit CFindInFiles(IUserInterface& ui);
    ~CFindInFiles() override;
    CFindInFiles(const CFindInFiles&) = delete;
    CFindInFiles& operator=(const CFindInFiles&) = delete;

    // Moves to the next Find in Files tab when the request asks, clears the tab and starts the
    // worker. False (and nothing done) while a search runs.
    bool Start(const Request& request);
    bool Running() const { return m_running.load(); }
    // Signals the running search to stop and waits for the worker to end, keeping the event
    // loop running meanwhile; then resets the signal. Nothing when no search runs.
    void Cancel();
    // Blocks until the worker has ended (without serving the event loop).
    void Wait();

signals:
    // Emitted on the worker thread as the search ends, after its closing line.
    void Finished();

private:
    void Run(Request request);
    void JoinWorker();

    IUserInterface& m_ui;
    std::thread m_worker;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancel{false};
    std::mutex m_endMutex;
    std::condition_variable m_ended;
};
