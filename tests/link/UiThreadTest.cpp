// The hand-over of the link's work to the user-interface thread.
#include "TestEnvironment.h"
#include "link/CUiThread.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(UiThreadTest, RunFromAWorkerRunsOnTheUserInterfaceThreadInOrderWithPosts)
{
    CUiThread ui;
    const std::thread::id uiThread = std::this_thread::get_id();
    std::vector<int> order;  // touched on the user-interface thread only
    std::atomic<bool> allOnUi{true};
    std::atomic<bool> finished{false};
    auto note = [&](int step) {
        allOnUi = allOnUi && std::this_thread::get_id() == uiThread;
        order.push_back(step);
    };
    std::thread worker([&] {
        ui.Post([&] { note(1); });
        int seen = 0;
        ui.Run([&] {
            note(2);
            seen = static_cast<int>(order.size());
        });
        EXPECT_EQ(seen, 2);  // Run returned after its work, which ran after the earlier post
        ui.Post([&] { note(3); });
        finished = true;
    });
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return finished && order.size() == 3; }));
    worker.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(allOnUi);

    bool ranDirectly = false;
    ui.Run([&] { ranDirectly = true; });  // on that thread already: at once
    EXPECT_TRUE(ranDirectly);
}

TEST(UiThreadTest, PostedWorkIsDroppedWhenTheTargetGoesFirst)
{
    auto ran = std::make_shared<std::atomic<bool>>(false);
    {
        CUiThread ui;
        std::thread([&ui, ran] { ui.Post([ran] { *ran = true; }); }).join();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(*ran);
}

}  // namespace
