#pragma once

#include <csignal>

// While this lives, SIGINT and SIGTERM (Ctrl+C, a kill) no longer end the process but are noted,
// so a long run can stop its work cleanly and report; the previous handlers come back when it
// ends. One at a time: the note is process-wide.
class CInterruptSignals {
public:
    CInterruptSignals();
    ~CInterruptSignals();
    CInterruptSignals(const CInterruptSignals&) = delete;
    CInterruptSignals& operator=(const CInterruptSignals&) = delete;

    // True once either signal came after construction.
    bool Raised() const;

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};
