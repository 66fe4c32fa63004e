/*
 * Feeds build text to the user interface and, depending on the build state, to a log that
 * ShowLogAgain or TakeLog later hands out and empties.
 */
#include "build/CBuildOutput.h"

#include "seam/IUserInterface.h"

void CBuildOutput::AppendToolOutput(const QString& text)
{
    const int state = m_state.Value();
    std::lock_guard lock(m_mutex);
    // Build sets 2 and 4 together, so its state is 6 and compiler output is logged; Compile sets
    // exactly 2, which the first test keeps out of the log.
    if (state != CBuildState::Compiling && (state & (CBuildState::Compiling | CBuildState::Linking |
                                                     CBuildState::MakingLibrary)) != 0) {
        m_log += text;
    }
    m_ui.AppendBuild(text);
}

void CBuildOutput::AppendToTabAndLog(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_log += text;
    m_ui.AppendBuild(text);
}

void CBuildOutput::AppendToTab(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_ui.AppendBuild(text);
}

void CBuildOutput::ShowLogAgain(const std::function<QString(const QString&)>& trim,
                                const QString& more)
{
    std::lock_guard lock(m_mutex);
    // The callback runs with the lock held, so it must not call this object: the mutex is not
    // recursive.
    const QString log = trim(m_log);
    m_log.clear();
    m_ui.ClearBuild();
    m_ui.AppendBuild(log + more);
}

QString CBuildOutput::TakeLog()
{
    std::lock_guard lock(m_mutex);
    QString log = std::move(m_log);
    // A moved-from string has no promised content, so the log is emptied explicitly.
    m_log.clear();
    return log;
}

void CBuildOutput::ClearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

QString CBuildOutput::Log() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}
