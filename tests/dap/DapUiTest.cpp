// The adapter's user interface as the sequencer worker and the adapter's shutdown share it.
#include "dap/CDapUi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The adapter drops its status callback while a worker may be inside it (closing the port sets
// the status): once the drop returns, no call is running and none starts, so the adapter the
// callback points at can go.
TEST(DapUiTest, DroppingTheStatusCallbackWaitsForACallInProgress)
{
    CDapUi ui;
    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};
    ui.SetStatusChanged([&](const QString&) {
        inside = true;
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        inside = false;
    });
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop) {
            ui.SetDebugStatus(QStringLiteral("RUN"));
            ui.SetDebugStatus(QStringLiteral("STOP"));
        }
    });
    while (!inside) {
        std::this_thread::yield();
    }
    ui.SetStatusChanged({});
    EXPECT_FALSE(inside.load());
    const int callsAtDrop = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
    worker.join();
    EXPECT_EQ(calls.load(), callsAtDrop);
}

}  // namespace
