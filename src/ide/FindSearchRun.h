#pragma once

#include "ide/CFindInFiles.h"
#include "ide/FindFilePool.h"
#include "ide/FindLineMatcher.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <atomic>

class IUserInterface;

// One search of Find in Files from its first line to its last, on the calling thread (the
// worker of CFindInFiles): the walk over the folders and the text it appends to the current Find
// in Files tab; the files themselves are searched by a pool of threads, their results taken in
// the walk's order. Result lines are gathered and appended in batches, so a search with many
// hits does not flood the output pane with one append per line.
class CFindSearchRun {
public:
    CFindSearchRun(const CFindInFiles::Request& request, IUserInterface& ui,
                   const std::atomic<bool>& cancel);

    // Runs the search; returns the number of matching lines.
    int Run();

private:
    void SearchFolder(const QString& folder);
    void SearchFiles(const QStringList& paths);
    void TakeResults(std::size_t keepOutstanding);
    void Append(const CFindFilePool::Result& result);
    void Flush();
    void FlushWhenDue();
    bool Cancelled() const { return m_cancel.load(std::memory_order_relaxed); }

    CFindInFiles::Request m_request;
    IUserInterface& m_ui;
    const std::atomic<bool>& m_cancel;
    QStringList m_patterns;
    CFindLineMatcher m_matcher;
    CFindFilePool m_pool;
    int m_count = 0;
    QString m_pending;
    QElapsedTimer m_sinceFlush;
};
