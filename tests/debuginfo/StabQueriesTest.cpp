// The stab queries and the Classic-style line table on stab tables built in the test: the rules
// a toolchain's file reaches only at its edges, and random tables answered exactly as the plain
// walks of the rules answer them (support/debuginfo/NaiveStabs).
#include "TestEnvironment.h"
#include "debuginfo/CElfStabsReader.h"
#include "debuginfo/CLineTable.h"
#include "support/debuginfo/NaiveStabs.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Text and n_other come last because most entries need neither. For a kSline entry desc is the
// line number. The index stays unset here; Tables fills it in.
StabEntry Stab(uint32_t type, uint32_t desc, uint32_t value, const char* text = "",
               uint32_t other = 0)
{
    StabEntry e;
    e.n_type = type;
    e.n_desc = desc;
    e.n_value = value;
    e.n_other = other;
    e.string = QString::fromLatin1(text);
    return e;
}

// Numbers the entries by position, so the index a test passes to a query is the place of the entry
// in its list.
ElfStabsTables Tables(std::vector<StabEntry> stabs, std::vector<ElfSymbol> symbols = {})
{
    for (size_t k = 0; k < stabs.size(); ++k) {
        stabs[k].index = static_cast<int32_t>(k);
    }
    return {std::move(stabs), std::move(symbols)};
}

using namespace StabType;

CLineTable Image(std::vector<uint8_t> code)
{
    // The top is the last valid address, so an empty image gives -1. It is set before the move,
    // which would leave no size to read.
    CLineTable table;
    table.SetCodeTop(static_cast<int>(code.size()) - 1);
    table.SetImage(std::move(code));
    return table;
}

TEST(StabQueries, LanguageOfALine)
{
    const struct {
        const char* name;
        std::vector<StabEntry> stabs;
        // Index into the stabs above, not a source line number.
        int line;  // entry asked
        // 1 for a C file (kSol), 2 for an assembler file (kSo), -1 when there is no answer. The
        // walk goes forward from the function, or from the table's start without one, and may run
        // past the line: with kSo at entry 2 and kSol at entry 3, line entry 1 gets 2.
        int language;
    } rows[] = {
        {"source file after the function",
         {Stab(kFun, 0, 0), Stab(kSol, 0, 0), Stab(kSline, 1, 0)},
         2,
         1},
        {"assembler file before, no function", {Stab(kSo, 0, 0), Stab(kSline, 1, 0)}, 1, 2},
        {"assembler file between function and line",
         {Stab(kFun, 0, 0), Stab(kSo, 0, 0), Stab(kSline, 1, 0)},
         2,
         2},
        // The C file before the function does not count: the walk starts after the function.
        {"C file only before the function",
         {Stab(kSol, 0, 0), Stab(kFun, 0, 0), Stab(kSline, 1, 0)},
         2,
         -1},
        {"C file later in the table",
         {Stab(kFun, 0, 0), Stab(kSline, 1, 0), Stab(kSo, 0, 0), Stab(kSol, 0, 0)},
         1,
         2},
        {"no function, a C file first", {Stab(kSline, 1, 0), Stab(kSol, 0, 0)}, 0, 1},
        {"not a line", {Stab(kFun, 0, 0), Stab(kSol, 0, 0)}, 1, -1},
        {"no such entry", {Stab(kSline, 1, 0)}, 1, -1},
    };
    for (const auto& r : rows) {
        CElfStabsReader reader;
        reader.SetTables(Tables(r.stabs));
        EXPECT_EQ(r.language, reader.StabLineLanguage(r.line)) << r.name;
    }
}

TEST(StabQueries, EndOfALinesCode)
{
    // Code: 0x00 E4 (CLR A), 0x01 74 05 (MOV A,#5), 0x03 E4.
    const CLineTable code = Image({0xE4, 0x74, 0x05, 0xE4});
    const struct {
        const char* name;
        std::vector<StabEntry> stabs;
        int line;
        // Wider than the 32-bit stab values, so a sum that failed to wrap would show: 0xFFFFFFF0 +
        // 0x20 must come out as 0x10, not 0x100000010. Without a later line the end is 4, one past
        // the last code byte at 0x03. A kSol is no mark for the next line: the line at entry 2 is
        // skipped though a kSol stands before it, and entry 4 gives 0x40 + 2.
        int64_t end;
    } rows[] = {
        {"next line of the function: its start plus the offset",
         {Stab(kFun, 0, 0x100), Stab(kSol, 0, 0x100), Stab(kSline, 1, 0), Stab(kSline, 2, 4)},
         2,
         0x104},
        {"next line after a block end: its own value",
         {Stab(kFun, 0, 0x100), Stab(kSol, 0, 0x100), Stab(kSline, 1, 0), Stab(kRbrac, 0, 8),
          Stab(kSo, 0, 0), Stab(kSline, 2, 0x200)},
         2,
         0x200},
        {"next line with no mark before it is passed over",
         {Stab(kSol, 0, 0), Stab(kSline, 1, 0), Stab(kSline, 2, 3), Stab(kFun, 0, 0x40),
          Stab(kSline, 3, 2)},
         1,
         0x42},
        {"no later line: the code image's end", {Stab(kSol, 0, 0), Stab(kSline, 1, 1)}, 1, 4},
        {"value sums wrap at 32 bits",
         {Stab(kFun, 0, 0xFFFFFFF0), Stab(kSol, 0, 0), Stab(kSline, 1, 0), Stab(kSline, 2, 0x20)},
         2,
         0x10},
    };
    for (const auto& r : rows) {
        CElfStabsReader reader;
        reader.SetTables(Tables(r.stabs));
        EXPECT_EQ(r.end, reader.StabNextLineAddress(r.line, code)) << r.name;
    }
}

TEST(StabQueries, FunctionNameAndOffset)
{
    CElfStabsReader reader;
    // Lines are entries 2, 4 and 6. Entry 2 belongs to "count", entry 4 follows the block end at
    // entry 3, and entry 6 belongs to "plain".
    reader.SetTables(Tables({Stab(kFun, 0, 0x100, "count:F(0,1)"), Stab(kSol, 0, 0x100),
                             Stab(kSline, 7, 4), Stab(kRbrac, 0, 9), Stab(kSline, 8, 0x300),
                             Stab(kFun, 0, 0x200, "plain"), Stab(kSline, 9, 0)}));
    // Starts non-empty, and later calls reuse it, so a query that left the old name in place would
    // be noticed.
    QString name = "x";
    reader.StabFunctionName(2, name);
    EXPECT_EQ("count", name);
    // The offset is the address less the function's value, 0x106 - 0x100; the line's own offset of
    // 4 plays no part.
    EXPECT_EQ(6, reader.StabFunctionOffset(2, 0x106));
    reader.StabFunctionName(4, name);  // a block end comes first
    EXPECT_EQ("", name);
    reader.StabFunctionName(6, name);  // no ':' in the string
    EXPECT_EQ("plain", name);
    // Entry 1 is a file, not a line, and must clear the "plain" left by the call before.
    reader.StabFunctionName(1, name);
    EXPECT_EQ("", name);
}

TEST(StabQueries, LineAtAnAddress)
{
    CElfStabsReader reader;
    reader.SetTables(Tables({Stab(kSo, 0, 0, "boot.asm"), Stab(kSline, 3, 0x20000),
                             Stab(kSol, 0, 0x10, "a.c"), Stab(kSline, 5, 0), Stab(kSline, 6, 4),
                             Stab(kSline, 7, 4), Stab(kSline, 8, 4), Stab(kSline, 9, 9)}));
    const struct {
        const char* name;
        uint32_t address;
        int line;
        int exact;
    } rows[] = {
        {"three lines at one address: the last", 0x14, 8, 1},
        {"inside the line before them", 0x13, 5, 0},
        {"inside the last of them", 0x15, 8, 0},
        {"assembler line beyond the code space", 0x20000, 3, 1},
        {"before the C file's base", 0x0F, -1, 7},
    };
    for (const auto& r : rows) {
        QString file;
        // Neither 0 nor 1, so the last row can tell that a miss leaves the flag as it was.
        int exact = 7;
        EXPECT_EQ(r.line, reader.StabLineAt(r.address, file, exact)) << r.name;
        EXPECT_EQ(r.exact, exact) << r.name;
    }
}

TEST(StabQueries, ScopeOfParametersAndRegisterVariables)
{
    // Captured by reference, so the reader sees a later change of the value.
    int stackPointer = 0x50;
    CElfStabsReader reader([&] { return stackPointer; });
    // The function starts at 0x100 and its block end of 0x10 is relative to that, so 0x105 is
    // inside and 0x111 outside. The value of "p" is -2 as a signed number. "g" occurs twice here
    // and once among the ELF symbols, and the first stab must win.
    reader.SetTables(Tables({Stab(kGsym, 0, 0, "skipped"), Stab(kFun, 0, 0x100, "f:F(0,1)"),
                             Stab(kPsym, 0, 0xFFFFFFFE, "p:p(0,1)", 2),
                             Stab(kRsym, 0, 5, "r:r(0,1)", 1), Stab(kRbrac, 0, 0x10),
                             Stab(kRsym, 0, 6, "r:r(0,1)", 1), Stab(kGsym, 0, 0x40, "p:G(0,1)"),
                             Stab(kGsym, 21, 0x41, "g (0,1)"), Stab(kGsym, 43, 0x42, "g:G(0,1)")},
                            {{"g", 0x99}, {"h", 0x77}}));
    const struct {
        const char* name;
        const char* symbol;
        int programCounter;
        // An empty SymbolInfo means not found. The address of "p" is 0x50 - 2 = 0x4E.
        SymbolInfo expected;
    } rows[] = {
        {"parameter: stack pointer + value", "p", 0x105, {2, 1, 0x4E, SymbolInfo::kPlainTyped}},
        {"register variable at the function's start",
         "r",
         0x100,
         {1, 1, 5, SymbolInfo::kPlainTyped}},
        {"register variable before the function", "r", 0xFF, {}},
        // The second "r" lies after the block end: never in scope.
        {"register variable past the block", "r", 0x111, {}},
        // Out of scope, "p" is the global whose n_desc of 0 ends the lookup.
        {"global without size ends the lookup", "p", 0x200, {}},
        {"name ends at a blank", "g", 0, {2, 1, 0x41, SymbolInfo::kPlainTyped}},
        {"a program without C lines falls back on the ELF symbols",
         "h",
         0,
         {1, 1, 0x77, SymbolInfo::kPlainTyped}},
        {"a name in neither", "f", 0, {}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.expected, reader.LookUpSymbol(r.symbol, r.programCounter)) << r.name;
    }
    stackPointer = 0x60;
    // The tables were not set again: the stack pointer is asked for at each lookup, now 0x60 - 2.
    EXPECT_EQ(0x5E, reader.LookUpSymbol("p", 0x100).address);
}

TEST(StabQueries, ALineStartingWithRetCoversOneByte)
{
    CElfStabsReader reader;
    reader.SetTables(Tables({Stab(kFun, 0, 0, "f:F(0,1)"), Stab(kSol, 0, 0, "f.c"),
                             Stab(kSline, 1, 0), Stab(kSline, 2, 3)}));
    CLineTable table = Image({0x22, 0xE4, 0xE4, 0xE4});
    // Clear, build, finish is the order for filling a table. The image must survive Clear, because
    // the end addresses checked below depend on it.
    table.Clear();
    reader.BuildLineTable(table);
    table.Finish();
    ASSERT_EQ(2, table.EntryCount());
    // The line ends after the RET, at 1, and the bytes at 1 and 2 belong to no line.
    EXPECT_EQ(1, table.Entry(0).next_address);
    EXPECT_EQ(3, table.Entry(1).address);
    EXPECT_EQ(4, table.Entry(1).next_address);  // the last line runs to the code's end
}

std::vector<StabEntry> RandomStabs(std::mt19937& random)
{
    auto pick = [&](int n) { return static_cast<uint32_t>(random() % static_cast<unsigned>(n)); };
    // A third of the picks are lines, since the queries start from them. The lengths of this list
    // and of the strings must match pick(12) and pick(7) below.
    const uint32_t types[] = {kSline, kSline, kSline, kSline, kFun,  kSol,
                              kSo,    kRbrac, kGsym,  kRsym,  kPsym, 0x2E};
    const char* strings[] = {"a.c", "b.asm", "f:F(0,1)", "x:G(0,1)", "x", "y:p(0,1)", "g"};
    std::vector<StabEntry> stabs;
    // From 0 to 23 entries, so empty tables are tried too.
    const uint32_t count = pick(24);
    for (uint32_t k = 0; k < count; ++k) {
        // A zero n_desc is made more frequent because it ends the lookup of a global. Values stay
        // below 0x30, the range of the random code sizes.
        StabEntry e = Stab(types[pick(12)], pick(4) == 0 ? 0 : pick(40), pick(0x30),
                           strings[pick(7)], pick(3));
        if (pick(12) == 0) {
            // Picks from 0x10 on already wrap here and give small values again: 0xFFFFFFF0 + 0x1F
            // is 0x0F.
            e.n_value = 0xFFFFFFF0 + pick(0x20);  // wraps when added to a base
        }
        e.index = static_cast<int32_t>(k);
        stabs.push_back(e);
    }
    return stabs;
}

TEST(StabQueries, AnswersAsThePlainWalksOnRandomTables)
{
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(20240717);
    for (int round = 0; round < 3000; ++round) {
        const ElfStabsTables tables{RandomStabs(random), {{"x", 0x33}, {"g", 0x34}}};
        // At most 0x2F bytes, often fewer than the line addresses reach, so lines past the end of
        // the code occur as well.
        std::vector<uint8_t> code(random() % 0x30);
        for (uint8_t& byte : code) {
            // Opcodes of one, two and three bytes, with RET (0x22) and RETI (0x32) among them. Two
            // bytes in three come from here, so that lines often start with such an instruction.
            const uint8_t common[] = {0xE4, 0x04, 0x22, 0x32, 0x80, 0x12, 0x74, 0x75};
            byte = random() % 3 == 0 ? static_cast<uint8_t>(random()) : common[random() % 8];
        }
        const int codeTop = static_cast<int>(code.size()) - 1;
        const int stackPointer = static_cast<int>(random() % 0x80);
        CElfStabsReader reader([&] { return stackPointer; });
        reader.SetTables(tables);
        const CNaiveStabs naive(tables, code, codeTop);
        CLineTable table = Image(code);

        std::string trace;
        for (const StabEntry& e : tables.stabs) {
            // Printed with any failure: type in hex, n_desc in decimal, value in hex, then the
            // string. This is enough to rebuild the table in a small test.
            trace += QString::asprintf("%x/%u/%x/", e.n_type, e.n_desc, e.n_value).toStdString() +
                     e.string.toStdString() + " ";
        }
        SCOPED_TRACE(trace);
        const int n = static_cast<int>(tables.stabs.size());
        // Runs from one before the first entry to one past the last, since the queries must accept
        // an index outside the table.
        for (int i = -1; i <= n; ++i) {
            ASSERT_EQ(naive.LineLanguage(i), reader.StabLineLanguage(i)) << i;
            ASSERT_EQ(naive.LineAddress(i), reader.StabLineAddress(i)) << i;
            // Different from any answer and equal on both sides, so a name one side leaves
            // untouched must be left by the other too.
            QString a = "?", b = "?";
            reader.StabFunctionName(i, a);
            naive.FunctionName(i, b);
            ASSERT_EQ(b, a) << i;
            // These two are asked for line entries alone, while the queries above take any index.
            if (i >= 0 && i < n && tables.stabs[i].n_type == kSline) {
                ASSERT_EQ(naive.NextLineAddress(i), reader.StabNextLineAddress(i, table)) << i;
                ASSERT_EQ(naive.FunctionOffset(i, 0x21), reader.StabFunctionOffset(i, 0x21));
            }
        }
        // The starts cover the code, the edge of the 64K code space and the top of 32 bits; from
        // 0xFFFFFFF8 the address wraps to 0 at k = 8.
        for (uint32_t address : {0u, 1u, 0x10u, 0xFFFFu, 0x10000u, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
            for (uint32_t k = 0; k < 0x30; ++k) {
                const uint32_t a = address + k;  // wraps at the top
                QString fileA = "?", fileB = "?";
                int exactA = 7, exactB = 7;
                ASSERT_EQ(naive.LineAt(a, fileB, exactB), reader.StabLineAt(a, fileA, exactA)) << a;
                ASSERT_EQ(fileB, fileA) << a;
                ASSERT_EQ(exactB, exactA) << a;
            }
        }
        // "a" starts the string "a.c" but is no symbol, and "f" appears as a function, so names
        // that must not be confused with variables are asked as well.
        for (const char* name : {"a", "x", "y", "g", "f"}) {
            for (int pc : {-1, 0, 5, 0x10, 0x2F, 0x40}) {
                ASSERT_EQ(naive.LookUp(name, pc, stackPointer), reader.LookUpSymbol(name, pc))
                    << name << " at " << pc;
            }
        }

        // The table served as the code image until now; it is emptied before the reader fills it
        // with lines.
        table.Clear();
        reader.BuildLineTable(table);
        table.Finish();
        const std::vector<LineEntry> expected = naive.BuildLineTable();
        // The sizes must agree before the loop, which uses the same index in both lists.
        ASSERT_EQ(expected.size(), static_cast<size_t>(table.EntryCount()));
        for (int k = 0; k < table.EntryCount(); ++k) {
            const LineEntry& a = table.Entry(k);
            const LineEntry& b = expected[static_cast<size_t>(k)];
            ASSERT_EQ(std::tie(a.sequence, a.sourceIndex, a.address, a.line, a.exact, a.lang,
                               a.next_address, a.functionOffset),
                      std::tie(b.sequence, b.sourceIndex, b.address, b.line, b.exact, b.lang,
                               b.next_address, b.functionOffset))
                << k;
            ASSERT_EQ(std::tie(b.filename, b.functionName), std::tie(a.filename, a.functionName));
        }
    }
}

}  // namespace
