/*
 * Turns SIGINT and SIGTERM into a process-wide flag that Raised polls, and puts the saved actions
 * back on destruction.
 */
#include "host/CInterruptSignals.h"

#include <atomic>

namespace {

std::atomic<bool> g_raised{false};

void OnSignal(int)
{
    g_raised = true;
}

}  // namespace

CInterruptSignals::CInterruptSignals()
{
    // Cleared before the handlers go in, so a signal arriving right after is not wiped.
    g_raised = false;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_oldInt);
    sigaction(SIGTERM, &action, &m_oldTerm);
}

CInterruptSignals::~CInterruptSignals()
{
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGTERM, &m_oldTerm, nullptr);
}

bool CInterruptSignals::Raised() const
{
    return g_raised;
}
