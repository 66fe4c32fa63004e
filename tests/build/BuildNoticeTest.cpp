// The build's completion notice: one call per command, once nothing of it runs any more, with the
// build's outcome; real builds with the installation's tools.
#include "BuildTestSupport.h"

#include <QFile>

#include <mutex>
#include <optional>
#include <vector>

namespace {

class BuildNotice : public BuildTest {
protected:
    struct Notice {
        std::optional<bool> result;
        bool runnerIdle = false;
        bool followUpLeft = false;
    };

    BuildNotice()
    {
        m_listener = m_build.AddBuildEndedListener([this](std::optional<bool> result) {
            std::lock_guard lock(m_mutex);
            m_notices.push_back({result, !m_build.IsRunning(), m_build.FollowUpPending()});
        });
    }

    std::vector<Notice> Notices()
    {
        std::lock_guard lock(m_mutex);
        return m_notices;
    }

    // Waits for the notice itself (not for the state word) and a little longer for a second one.
    std::vector<Notice> WaitForNotices()
    {
        KorvanTest::WaitUntil([this] { return !Notices().empty(); }, 60000);
        WaitForBuild();
        return Notices();
    }

    std::mutex m_mutex;
    std::vector<Notice> m_notices;
    int m_listener = 0;
};

TEST_F(BuildNotice, EachCommandEndsWithOneNoticeCarryingItsOutcome)
{
    WriteProject("p", "notice", {"main.c"});
    Write("p/main.c", "void main(void) { for (;;) {} }\n");
    Open("p", "notice");

    const struct {
        const char* name;
        const char* source;  // written before the command; null: unchanged
        std::function<void()> command;
        std::optional<bool> result;
    } rows[] = {
        {"build", nullptr, [this] { m_build.Build(); }, true},
        {"up-to-date build (no batch runs)", nullptr, [this] { m_build.Build(); }, true},
        {"rebuild", nullptr, [this] { m_build.ReBuildAll(); }, true},
        {"compile error", "void main(void) { undeclared = 1; }\n", [this] { m_build.Build(); },
         false},
        {"compile alone", "void main(void) { for (;;) {} }\n",
         [this] { m_build.Compile(Path("p/main.c")); }, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.source != nullptr) {
            Write("p/main.c", row.source);
            SetAge(Path("p/main.c"), -2);  // newer than the object of the last build
        }
        {
            std::lock_guard lock(m_mutex);
            m_notices.clear();
        }
        row.command();
        const std::vector<Notice> notices = WaitForNotices();
        ASSERT_EQ(notices.size(), 1u) << BuildTab().toStdString();
        EXPECT_EQ(notices[0].result, row.result) << BuildTab().toStdString();
        EXPECT_TRUE(notices[0].runnerIdle);
        EXPECT_FALSE(notices[0].followUpLeft);
    }
}

TEST_F(BuildNotice, ARemovedListenerHearsNothing)
{
    WriteProject("p", "quiet", {"main.c"});
    Write("p/main.c", "void main(void) { for (;;) {} }\n");
    Open("p", "quiet");
    int other = 0;
    const int id = m_build.AddBuildEndedListener([&other](std::optional<bool>) { ++other; });
    m_build.RemoveBuildEndedListener(id);
    m_build.Build();
    ASSERT_EQ(WaitForNotices().size(), 1u);
    EXPECT_EQ(other, 0);
}

}  // namespace
