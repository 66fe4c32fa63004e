/*
 * Checks where CBuildOutput sends text: to the build tab, to its own log, or to both. The build
 * state, shared by reference, decides whether tool output is logged, so each test sets it before
 * appending. The closing summary then rebuilds the tab from the log.
 */
#include "TestEnvironment.h"
#include "build/CBuildOutput.h"
#include "seam/CHeadlessUi.h"

#include <gtest/gtest.h>

namespace {

struct RouteCase {
    // The row's name in test output, not a dump of its bytes.
    friend void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    int state;
    bool logged;
};

class BuildOutputRoute : public testing::TestWithParam<RouteCase> {};

// The tab must receive the text in every state; only the log depends on it.
TEST_P(BuildOutputRoute, ToolOutputGoesToTheTabAndWhileABuildCollectsToTheLog)
{
    CHeadlessUi ui;
    ui.SetOutputSink([](const QString&) {});
    CBuildState state;
    state.Set(GetParam().state);
    CBuildOutput output(ui, state);
    output.AppendToolOutput("main.c:3: error\n");
    EXPECT_EQ(ui.TabText(IUserInterface::TabBuild), "main.c:3: error\n");
    EXPECT_EQ(output.Log(), GetParam().logged ? "main.c:3: error\n" : "");
}

// The logged states 4, 6, 12 and 16 contain 4 or 16 as a bit, for example 12 = 8 + 4. The others,
// 0, 2 and 8, contain neither.
INSTANTIATE_TEST_SUITE_P(States, BuildOutputRoute,
                         testing::Values(RouteCase{"SingleFileCompile", 2, false},
                                         RouteCase{"Build", 6, true}, RouteCase{"Linking", 4, true},
                                         RouteCase{"BuildAndRunLinking", 12, true},
                                         RouteCase{"MakingLibrary", 16, true},
                                         RouteCase{"Idle", 0, false},
                                         RouteCase{"OnlyRunAfterBuild", 8, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BuildOutput, TheSummaryShowsTheLogAgainAndEmptiesIt)
{
    CHeadlessUi ui;
    ui.SetOutputSink([](const QString&) {});
    CBuildState state;
    state.Set(6);
    CBuildOutput output(ui, state);
    output.AppendToTabAndLog("banner\n");
    output.AppendToolOutput("tool\n");
    // Goes straight to the tab and bypasses the log, so it must be gone after the summary.
    ui.AppendBuild("not from the build\n");
    // The function is applied to the log alone: "banner" and "tool" come back in capitals, while
    // "figures" is added as given.
    output.ShowLogAgain([](const QString& log) { return log.toUpper(); }, "figures\n");
    EXPECT_EQ(ui.TabText(IUserInterface::TabBuild), "BANNER\nTOOL\nfigures\n");
    EXPECT_EQ(output.Log(), "");
}

}  // namespace
