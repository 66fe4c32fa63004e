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
        {"k", {2, 1, 0x42, SymbolInfo::kPlain}},       // the local of add (S:L size, L:L address)
        {"flag", {1, 1, 0x20, SymbolInfo::kPlain}},    // bit 3: the byte that holds it
        {"dup", {1, 1, 0x2E, SymbolInfo::kPlain}},     // the first record: bit 0x70
        {"add", {}},                                   // a function is no value
        {"orphan", {}},                                // no address record
        {"nothing", {}},
        {"Count", {}},  // names are case-sensitive
    };
    for (const auto& row : rows) {
        EXPECT_EQ(m_lookup.LookUp(row.name), row.expected) << row.name;
    }
}

TEST_F(SymbolLookupTest, LocalIsFoundWhileTheProgramCounterIsInItsFunction)
{
    // The locals' scopes are written module.function: demo.add and util.twice.
    const struct {
        const char* where;
        int pc;
        int address;  // -1: not found
        int size;     // add's k has an S:L record; twice's only its L:L (one byte)
    } rows[] = {
        {"start of add", 0x100, 0x42, 2}, {"inside add", kInAdd, 0x42, 2},
        {"end of add", 0x120, 0x42, 2},   {"inside twice", kInTwice, 0x44, 1},
        {"inside main", kInMain, -1, 0},  {"between", 0x125, -1, 0},
        {"below all code", 0x00, -1, 0},
    };
    for (const auto& row : rows) {
        m_pc = row.pc;
        const SymbolInfo k = m_lookup.LookUp("k");
        if (row.address < 0) {
            // Outside both functions the global k is found, which has no address record.
            EXPECT_FALSE(k.Found()) << row.where;
        } else {
            EXPECT_EQ(k, (SymbolInfo{row.size, 1, row.address, SymbolInfo::kPlain})) << row.where;
        }
    }
}

TEST_F(SymbolLookupTest, LocatesVariablesForDisplayAndSetValue)
{
    EXPECT_EQ(m_lookup.LocateVariable("big").value_or(VariableLocation{}).address, 0x200);
    EXPECT_EQ(m_lookup.LocateVariable("big")->size, 4);
    EXPECT_EQ(m_lookup.LocateVariable("big")->area, 3);
    EXPECT_EQ(m_lookup.LocateVariable("flag")->address, 0x20);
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
