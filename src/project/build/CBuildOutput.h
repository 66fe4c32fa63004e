#pragma once

#include "build/BuildState.h"
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

class IUserInterface;

// Where build text goes: the BUILD tab, and while a build collects it, the build log that the
// summary shows again. Appends to the log and the tab happen under one lock, so pieces from the
// runner's worker and lines from the user-interface thread keep their order in both.
// Thread rules: any thread.
class CBuildOutput {
public:
    CBuildOutput(IUserInterface& ui, CBuildState& buildState) : m_ui(ui), m_state(buildState) {}

    // A piece of tool output: the tab only while the state is exactly 2 (a single-file
    // compile), the log and the tab while bit 2, 4 or 16 is set; otherwise the tab only.
    void AppendToolOutput(const QString& text);
    // The banner and the skip lines of a build: the tab and the log.
    void AppendToTabAndLog(const QString& text);
    void AppendToTab(const QString& text);

    // The summary's first part: the tab cleared, then the log as `trim` makes it and `more`;
    // the log is emptied.
    void ShowLogAgain(const std::function<QString(const QString&)>& trim, const QString& more);

    QString TakeLog();
    void ClearLog();
    QString Log() const;

private:
    IUserInterface& m_ui;
    CBuildState& m_state;
    mutable std::mutex m_mutex;
    QString m_log;
};
