// Where control can go from an instruction and where it leaves a source line, on a small image
// whose bytes are written out below (the line table holds what SDCC would give).
#include "debug/StepPlan.h"
#include "debuginfo/CLineTable.h"

#include <gtest/gtest.h>

namespace {

// 0x20 line 10 (a for line's test): CLR C; JNC 0x2C
// 0x23 line 11 (the body): INC A; LCALL 0x0040; NOP
// 0x28 line 10 again (the increment): INC 30h; SJMP 0x20
// 0x2C line 12: CJNE A,#5,0x2C (a polling loop on its own start); AJMP 0x0041
// 0x31 line 13: MOV A,R7; RET
// 0x33 line 14: JMP @A+DPTR
// 0x40 a function without source: RET
class StepPlanTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::vector<uint8_t> image(0x50, 0x00);
        const uint8_t code[] = {0xC3, 0x50, 0x09,                    // 0x20
                                0x04, 0x12, 0x00, 0x40, 0x00,        // 0x23
                                0x05, 0x30, 0x80, 0xF4,              // 0x28
                                0xB4, 0x05, 0xFD, 0x01, 0x41,        // 0x2C
                                0xEF, 0x22,                          // 0x31
                                0x73};                               // 0x33
        std::copy(std::begin(code), std::end(code), image.begin() + 0x20);
        image[0x40] = 0x22;
        m_lines.SetCodeTop(0x4F);
        m_lines.SetImage(image);
        m_lines.Clear();
        for (const auto& [address, line] : std::vector<std::pair<int, int>>{
                 {0x20, 10}, {0x21, 10}, {0x23, 11}, {0x24, 11}, {0x27, 11}, {0x28, 10},
                 {0x2A, 10}, {0x2C, 12}, {0x2F, 12}, {0x31, 13}, {0x32, 13}, {0x33, 14}}) {
            LineEntry e;
            e.address = address;
            e.line = line;
            e.exact = 1;
            e.lang = 1;
            e.filename = QStringLiteral("main.c");
            e.next_address = 0x34;
            m_lines.Append(e);
        }
        m_lines.Finish();
    }
    CLineTable m_lines;
};

TEST_F(StepPlanTest, ExitsAreWhereControlLeavesEveryPieceOfTheLine)
{
    struct Case {
        int pc;
        std::vector<int> exits;
        bool singleStep;
        bool calls = false;
    };
    const Case cases[] = {
        // Either piece of the for line: into the body, or past the loop.
        {0x20, {0x23, 0x2C}, false},
        {0x28, {0x23, 0x2C}, false},
        // The body falls into the increment; its call returns into it and is no exit.
        {0x23, {0x28}, false, true},
        {0x27, {0x28}, false, true},
        // The loop on its own start stays inside; the AJMP leaves.
        {0x2C, {0x41}, false},
        // A line that returns or jumps through a table is single-stepped.
        {0x31, {}, true},
        {0x33, {}, true},
        // No line at all.
        {0x40, {}, true},
    };
    for (const Case& c : cases) {
        const StepPlan::LineExits exits = StepPlan::ExitsOfLine(m_lines, c.pc);
        EXPECT_EQ(c.singleStep, exits.singleStep) << std::hex << c.pc;
        EXPECT_EQ(c.calls, exits.calls) << std::hex << c.pc;
        if (!c.singleStep) {
            EXPECT_EQ(c.exits, exits.addresses) << std::hex << c.pc;
        }
    }
}

TEST_F(StepPlanTest, SuccessorsAndCalls)
{
    EXPECT_EQ((std::vector<int>{0x2C, 0x23}), StepPlan::Successors(m_lines, 0x21));
    EXPECT_EQ((std::vector<int>{0x20}), StepPlan::Successors(m_lines, 0x2A));
    EXPECT_EQ((std::vector<int>{0x27, 0x40}), StepPlan::Successors(m_lines, 0x24));
    EXPECT_EQ((std::vector<int>{0x2C, 0x2F}), StepPlan::Successors(m_lines, 0x2C));
    EXPECT_FALSE(StepPlan::Successors(m_lines, 0x32));  // RET: wherever the stack says
    EXPECT_FALSE(StepPlan::Successors(m_lines, 0x33));
    const auto call = StepPlan::CallAt(m_lines, 0x24);
    ASSERT_TRUE(call);
    EXPECT_EQ(0x40, call->target);
    EXPECT_EQ(0x27, call->returnAddress);
    EXPECT_FALSE(StepPlan::CallAt(m_lines, 0x23));
    EXPECT_TRUE(StepPlan::IsReturn(m_lines, 0x40));
}

}  // namespace
