/*
 * Checks that a CInterruptSignals object notes SIGINT and SIGTERM during its lifetime and then
 * gives the earlier handler back. A counting handler is installed first, so its count shows who
 * received each raise. The process's original handler is restored at the end of each round.
 */
#include "host/CInterruptSignals.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

std::atomic<int> g_previousHandlerRuns{0};

void PreviousHandler(int)
{
    ++g_previousHandlerRuns;
}

TEST(InterruptSignals, NotesTheSignalWhileAliveAndGivesThePreviousHandlerBack)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        struct sigaction previous {};
        struct sigaction original {};
        previous.sa_handler = PreviousHandler;
        sigemptyset(&previous.sa_mask);
        sigaction(signal, &previous, &original);
        g_previousHandlerRuns = 0;
        {
            const CInterruptSignals interrupts;
            EXPECT_FALSE(interrupts.Raised());
            // raise returns only after the handler has run in this thread, so the note can be
            // checked at once.
            std::raise(signal);
            EXPECT_TRUE(interrupts.Raised());
            EXPECT_EQ(g_previousHandlerRuns.load(), 0);
        }
        {
            const CInterruptSignals next;
            EXPECT_FALSE(next.Raised()) << "a new run starts without the old note";
        }
        std::raise(signal);
        EXPECT_EQ(g_previousHandlerRuns.load(), 1);
        sigaction(signal, &original, nullptr);
    }
}

}  // namespace
