// The simulator's own reader of SDCC debug files: functions and C lines of a real .cdb, and
// damaged lines skipped without losing the rest.

#include "exec/SimCdbIndex.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(SimCdbIndexTest, ReadsTheFunctionsAndLinesOfAnSdccFile)
{
    Sim::CCdbIndex cdb;
    std::string error;
    ASSERT_TRUE(cdb.ReadFile(KORVAN_FIXTURES "/debuginfo/sample/sample.cdb", error)) << error;
    struct CExpected {
        const char* name;
        uint16_t first, last;
    };
    const CExpected expected[] = {{"sample.clamp", 0x62, 0x7C},
                                  {"main", 0x7D, 0x103},
                                  {"scale", 0x104, 0x12F},
                                  {"checksum", 0x130, 0x15E}};
    ASSERT_EQ(cdb.Functions().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(cdb.Functions()[i].name, expected[i].name);
        EXPECT_EQ(cdb.Functions()[i].first, expected[i].first);
        EXPECT_EQ(cdb.Functions()[i].last, expected[i].last);
    }
    EXPECT_EQ(cdb.Lines().size(), 31u);
    EXPECT_EQ(cdb.Lines().front().file, "sample.c");
    EXPECT_EQ(cdb.Lines().front().line, 17u);
    EXPECT_EQ(cdb.Lines().front().address, 0x62);
    EXPECT_EQ(cdb.FunctionAt(0x7C)->name, "sample.clamp");
    EXPECT_EQ(cdb.FunctionAt(0x7D)->name, "main");
    EXPECT_EQ(cdb.FunctionAt(0x61), nullptr);
    EXPECT_EQ(cdb.FunctionAt(0x15F), nullptr);
    EXPECT_EQ(cdb.EntryOf("_main"), 0x7D);
    EXPECT_FALSE(cdb.EntryOf("origin").has_value());  // a variable, not a function
}

TEST(SimCdbIndexTest, SkipsDamagedRecords)
{
    std::istringstream text("L:G$f$0$0:10\n"
                            "L:G$g$0$0:1x\n"              // bad address
                            "L:XG$g$0$0:20\n"             // end without a start
                            "L:C$a.c$abc$0_0$1:12\n"      // bad line number
                            "L:C$a.c$7$0_0$1:12345\n"     // address beyond 16 bits
                            "L:C$$8$0_0$1:12\n"           // no file
                            "L:XG$h$0$0:30\nL:G$h$0$0:40\n"  // ends before it starts
                            "L:C$a.c$9$0_0$1:14\r\n"
                            "L:XG$f$0$0:18\n" +
                            std::string(Sim::CCdbIndex::kMaxLineLength + 1, 'L') + "\n");
    Sim::CCdbIndex cdb;
    cdb.Read(text);
    ASSERT_EQ(cdb.Functions().size(), 1u);
    EXPECT_EQ(cdb.Functions()[0].name, "f");
    EXPECT_EQ(cdb.Functions()[0].last, 0x18);
    ASSERT_EQ(cdb.Lines().size(), 1u);
    EXPECT_EQ(cdb.Lines()[0].line, 9u);
    EXPECT_EQ(cdb.Lines()[0].address, 0x14);
}

}  // namespace
