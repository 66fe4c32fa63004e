// The symbol lookup of the watches over CDB records, and the lookups the other styles plug in.
#include "WatchTestSupport.h"
#include "debuginfo/CCdbReader.h"
#include "seam/CHeadlessUi.h"
#include "settings/CompilerStyle.h"

#include <gtest/gtest.h>

#include <atomic>

using WatchTest::kInAdd;
using WatchTest::kInMain;
using WatchTest::kInTwice;

namespace {

// Every test starts from the records of kDemoCdb, parsed anew in SetUp, and changes only the
// program counter, the style or the symbol source.
class SymbolLookupTest : public testing::Test {
protected:
    void SetUp() override { m_cdb.CdbParse(WatchTest::kDemoCdb, {}); }

    CHeadlessUi m_ui;
    CCdbReader m_cdb{m_ui};
    std::atomic<int> m_pc{kInAdd};
    // Declared last because it is built from m_cdb and its callback reads m_pc; both must exist
    // before it and outlive it.
    CSymbolLookup m_lookup{m_cdb, [this] { return m_pc.load(); }};
};

TEST_F(SymbolLookupTest, FindsGlobalsAndLocalsInRecordOrder)
{
    // The fields of an expected SymbolInfo are size, area, address and kind: "big" is 4 bytes in
    // area 3 at 0x200. An empty one stands for a name that is not found.
    const struct {
        const char* name;
        SymbolInfo expected;
    } rows[] = {
        {"count", {2, 1, 0x40, SymbolInfo::kPlain}},   // data
        {"deep", {1, 2, 0x90, SymbolInfo::kPlain}},    // idata
        {"big", {4, 3, 0x200, SymbolInfo::kPlain}},    // xdata
        {"buf", {32, 1, 0x20, SymbolInfo::kArray}},    // "DA"
        {"words", {8, 3, 0x100, SymbolInfo::kArray}},  // an xdata array
        {"s", {16, 1, 0x08, SymbolInfo::kPlain}},      // structures are not told apart
        {"p", {3, 1, 0x1A, SymbolInfo::kPlain}},       // nor pointers
        {"k", {1, 1, 0x42, SymbolInfo::kPlain}},       // the global has no address: local
        {"flag", {}},                                  // bit space
        {"dup", {}},                                   // its first record ends the scan
        {"add", {}},                                   // code
        {"orphan", {}},                                // no address record
        {"nothing", {}},
        {"Count", {}},  // names are case-sensitive
    };
    for (const auto& row : rows) {
        EXPECT_EQ(m_lookup.LookUp(row.name), row.expected) << row.name;
    }
}

// Two functions each have a local k, at 0x42 in add and 0x44 in twice, so the address tells which
// scope matched. Both ends of a function belong to it: 0x100 and 0x120 still find add's k, 0x125
// finds none.
TEST_F(SymbolLookupTest, LocalIsFoundWhileTheProgramCounterIsInItsFunction)
{
    // The locals' scopes are written module.function: demo.add and util.twice.
    const struct {
        const char* where;
        int pc;
        int address;  // -1: not found
    } rows[] = {
        {"start of add", 0x100, 0x42},    {"inside add", kInAdd, 0x42}, {"end of add", 0x120, 0x42},
        {"inside twice", kInTwice, 0x44}, {"inside main", kInMain, -1}, {"between", 0x125, -1},
        {"below all code", 0x00, -1},
    };
    for (const auto& row : rows) {
        // The lookup is not told of the change; it has to ask its callback again on each pass
        // instead of keeping an earlier answer.
        m_pc = row.pc;
        const SymbolInfo k = m_lookup.LookUp("k");
        if (row.address < 0) {
            EXPECT_FALSE(k.Found()) << row.where;
        } else {
            EXPECT_EQ(k, (SymbolInfo{1, 1, row.address, SymbolInfo::kPlain})) << row.where;
        }
    }
}

TEST_F(SymbolLookupTest, LocatesVariablesForDisplayAndSetValue)
{
    EXPECT_EQ(m_lookup.LocateVariable("big").value_or(VariableLocation{}).address, 0x200);
    EXPECT_EQ(m_lookup.LocateVariable("big")->size, 4);
    EXPECT_EQ(m_lookup.LocateVariable("big")->area, 3);
    EXPECT_FALSE(m_lookup.LocateVariable("flag").has_value());
    // The location of a local depends on the program counter just as LookUp does.
    m_pc = kInMain;
    EXPECT_FALSE(m_lookup.LocateVariable("k").has_value());
}

TEST_F(SymbolLookupTest, OtherStylesAnswerFromTheirPluggedInLookup)
{
    WatchTest::CTableSymbols keil;
    // The address differs from the 0x40 of the CDB record, so it shows which source answered.
    keil.m_symbols["count"] = {2, 1, 0x30, SymbolInfo::kPlainTyped};
    for (int style : {kStyleClassic, kStyleKeil}) {
        m_lookup.SetCompilerStyle(style);
        EXPECT_FALSE(m_lookup.LookUp("count").Found()) << "no reader yet, style " << style;
    }
    // The loop above leaves the Keil style selected, so the source takes effect without another
    // SetCompilerStyle.
    m_lookup.SetSource(kStyleKeil, &keil);
    EXPECT_EQ(m_lookup.LookUp("count"), (SymbolInfo{2, 1, 0x30, SymbolInfo::kPlainTyped}));
    // A source serves only the style it was set for.
    m_lookup.SetCompilerStyle(kStyleClassic);
    EXPECT_FALSE(m_lookup.LookUp("count").Found());
    m_lookup.SetCompilerStyle(kStyleNew);
    EXPECT_EQ(m_lookup.LookUp("count").address, 0x40);
}

TEST_F(SymbolLookupTest, EmptyTableFindsNothing)
{
    // A second parse replaces the records of SetUp. The program counter is still in add, so a
    // leftover k would be found.
    m_cdb.CdbParse("", {});
    EXPECT_FALSE(m_lookup.LookUp("count").Found());
    EXPECT_FALSE(m_lookup.LookUp("k").Found());
}

}  // namespace
