#pragma once

#include "ide/CFindInFiles.h"
#include "ide/FindFileSearch.h"
#include "ide/FindLineMatcher.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <atomic>

class IUserInterface;

// One search of Find in Files from its first line to its last, on the calling thread (the
// worker of CFindInFiles): the walk over the folders, the search of each file and the text it
// appends to the current Find in Files tab. Result lines are gathered and appended in batches,
// so a search with many hits does not flood the output pane with one append per line.
class CFindSearchRun {
public:
    CFindSearchRun(const CFindInFiles::Request& request, IUserInterface& ui,
                   const std::atomic<bool>& cancel);

    // Runs the search; returns the number of matching lines.
    int Run();

private:
    void SearchFolder(const QString& folder);
    void SearchFile(const QString& folder, const QString& name);
    void Flush();
    void FlushWhenDue();
    bool Cancelled() const { return m_cancel.load(std::memory_order_relaxed); }

    CFindInFiles::Request m_request;
    IUserInterface& m_ui;
    const std::atomic<bool>& m_cancel;
    QStringList m_patterns;
    CFindLineMatcher m_matcher;
    CFindFileSearch m_fileSearch;
    int m_count = 0;
    QString m_pending;
    QElapsedTimer m_sinceFlush;
};
