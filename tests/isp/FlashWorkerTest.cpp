/*
 * Runs a verify through CFlashWorker on a paced simulator and checks that a second start is
 * refused meanwhile, that a stop request ends it with a false result, and that the worker takes
 * new work once joined.
 */
#include "FlashRig.h"
#include "TestEnvironment.h"
#include "isp/CFlashWorker.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace IspTest;

namespace {

TEST(FlashWorkerTest, OneOperationAtATimeStoppableAndThePortClosedAfter)
{
    CFlashRig rig({.device = "ZENVA2.0", .pacedBaud = 115200});
    ASSERT_TRUE(rig.Begin());
    CFlashWorker worker(rig.port, rig.state);
    // -1 shows that the callback has not run.
    std::atomic<int> result{-1};
    const CFlashJob job = rig.Job();
    ASSERT_TRUE(
        worker.Start([&] { return rig.ops.Verify(job); }, [&](bool ok) { result = ok ? 1 : 0; }));
    EXPECT_TRUE(worker.Busy());
    EXPECT_FALSE(worker.Start([] { return true; }));
    // Stopping only after some progress makes sure that the request meets a verify under way.
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return rig.state.progress.load() > 0; }));
    rig.state.stopRequest = true;
    worker.Join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(worker.Busy());
    EXPECT_FALSE(rig.port.IsOpen());
    EXPECT_EQ(rig.state.progress.load(), 0);
    EXPECT_TRUE(rig.ui.Messages().isEmpty());

    // Idle again: the next one starts (and finds the port closed, so it gets no answer).
    ASSERT_TRUE(worker.Start([&] { return rig.ops.GetStatus() == 0xFF; },
                             [&](bool ok) { result = ok ? 1 : 0; }));
    worker.Join();
    EXPECT_EQ(result.load(), 1);
}

}  // namespace
