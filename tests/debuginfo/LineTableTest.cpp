#include "CdbTableBuilder.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// A small C program with an assembler module:
//   00 74 01     MOV A,#1        m.c 3
//   02 04        INC A           m.c 2 (a record listed late, out of address order)
//   03 12 00 0A  LCALL 0x000A    m.c 4
//   06 80 FE     SJMP 0x06       m.c 5
//   08 00 / 09 00 NOP            no record: still line 5's code
//   0A E4        CLR A           m.c 10
//   0B 22        RET             m.c 11
//   0C 32        RETI            m.c 12
//   0D 75 F0 05  MOV 0xf0,#5     boot.asm 70
// plus a record at 0x40, beyond the code.
class LineTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_built.Build("L:C$m.c$3$0$0:0\n"
                      "L:C$m.c$4$0$0:3\n"
                      "L:C$m.c$5$0$0:6\n"
                      "L:C$m.c$10$0$0:A\n"
                      "L:C$m.c$11$0$0:B\n"
                      "L:C$m.c$12$0$0:C\n"
                      "L:C$m.c$2$0$0:2\n"
                      "L:C$m.c$20$0$0:40\n"
                      "L:A$boot$70:D\n",
                      {0x74, 0x01, 0x04, 0x12, 0x00, 0x0A, 0x80, 0xFE, 0x00, 0x00, 0xE4, 0x22, 0x32,
                       0x75, 0xF0, 0x05},
                      {"m.c", "BOOT.asm"});
    }
    const CLineTable& Table() const { return m_built.table; }

    CCdbTableBuilder m_built;
};

TEST_F(LineTableTest, BuildsOneEntryPerInstructionOfEachLine)
{
    using Row = std::tuple<int, int, int, int, int, int,
                           std::string>;  // address line exact lang next source file
    const std::vector<Row> expected = {
        {0x00, 3, 1, 1, 0x03, 0, "m.c"},
        {0x02, 2, 1, 1, 0x03, 0, "m.c"},  // its own record is skipped, but names the line
        {0x03, 4, 1, 1, 0x06, 1, "m.c"},
        {0x06, 5, 1, 1, 0x0A, 2, "m.c"},  // up to the first record of the next greater line
        {0x08, 5, 0, 1, 0x0A, 2, "m.c"},
        {0x09, 5, 0, 1, 0x0A, 2, "m.c"},
        {0x0A, 10, 1, 1, 0x0B, 3, "m.c"},
        {0x0B, 11, 1, 1, 0x0C, 4, "m.c"},       // RET first: one byte
        {0x0C, 12, 1, 1, 0x40, 5, "m.c"},       // stops after RETI
        {0x0D, 70, 1, 2, 0x10, 8, "boot.asm"},  // assembler: one instruction
    };
    std::vector<Row> actual;
    for (int i = 0; i < Table().EntryCount(); ++i) {
        const LineEntry& e = Table().Entry(i);
        EXPECT_EQ(i, e.sequence);
        EXPECT_EQ(0, e.functionOffset);
        EXPECT_EQ("", e.functionName);
        actual.emplace_back(e.address, e.line, e.exact, e.lang, e.next_address, e.sourceIndex,
                            e.filename.toStdString());
    }
    EXPECT_EQ(expected, actual);
}

TEST_F(LineTableTest, AnswersLineQueries)
{
    QString file = "kept";
    int exact = -1;
    EXPECT_EQ(5, Table().FindLine(0x08, file, exact));
    EXPECT_EQ("m.c", file);
    EXPECT_EQ(0, exact);
    file = "kept";
    EXPECT_EQ(-1, Table().FindLine(0x04, file, exact));  // inside the LCALL
    EXPECT_EQ("kept", file);

    const struct {
        const char* file;
        int line;
        int address;
        int end;
    } lines[] = {
        {"m.c", 5, 0x06, 0x0A}, {"m.c", 2, 0x02, 0x03}, {"boot.asm", 70, 0x0D, 0x10},
        {"M.C", 5, -1, -1},     {"m.c", 20, -1, -1},    {"m.c", 6, -1, -1},
    };
    for (const auto& l : lines) {
        EXPECT_EQ(l.address, Table().FindAddress(l.file, l.line)) << l.file << ":" << l.line;
        EXPECT_EQ(l.end, Table().FindLineEnd(l.file, l.line)) << l.file << ":" << l.line;
    }
    const ILineAddressLookup& lookup = Table();
    EXPECT_EQ(0x03, lookup.FindAddress("m.c", 4));

    const struct {
        int address;
        int index;
        int lineStart;
        int offset;
    } addresses[] = {
        {0x00, 0, 0x00, 0}, {0x02, 1, 0x02, 0}, {0x09, 5, 0x06, 0},
        {0x0D, 9, 0x0D, 0}, {0x04, -1, -1, -1}, {-1, -1, -1, -1},
    };
    for (const auto& a : addresses) {
        EXPECT_EQ(a.index, Table().EntryIndexOf(a.address)) << a.address;
        EXPECT_EQ(a.lineStart, Table().LineStartOf(a.address)) << a.address;
        EXPECT_EQ(a.offset, Table().FunctionOffsetOf(a.address)) << a.address;
    }

    EXPECT_EQ(0x02, Table().NextLineAddress(0));
    EXPECT_EQ(0x0A, Table().NextLineAddress(3));
    EXPECT_EQ(-1, Table().NextLineAddress(9));
    EXPECT_EQ(-1, Table().NextLineAddress(-1));
    EXPECT_EQ(0x0D, Table().EntryAddress(9));
    EXPECT_EQ(-1, Table().EntryAddress(10));
    file = "kept";
    Table().EntryFile(10, file);
    EXPECT_EQ("kept", file);
    Table().EntryFile(9, file);
    EXPECT_EQ("boot.asm", file);
    QString function = "kept";
    Table().EntryFunction(-1, function);
    EXPECT_EQ("kept", function);
}

TEST_F(LineTableTest, LooksForCallsAndOpcodesInALinesCode)
{
    EXPECT_EQ(0x06, Table().LineHasCall("m.c", 4));  // LCALL: the address after it
    EXPECT_EQ(0, Table().LineHasCall("m.c", 5));
    EXPECT_EQ(0, Table().LineHasCall("m.c", 99));
    EXPECT_EQ(1, Table().LineHasOpcode("m.c", 11, 0x22));
    EXPECT_EQ(1, Table().LineHasOpcode("m.c", 12, 0x32));
    EXPECT_EQ(0, Table().LineHasOpcode("m.c", 10, 0x22));  // the RET belongs to line 11
    EXPECT_EQ(1, Table().LineHasOpcode("m.c", 5, 0x00));   // the NOPs after the SJMP

    CCdbTableBuilder acall;
    acall.Build("L:C$a.c$1$0$0:0\nL:C$a.c$2$0$0:4\n", {0xE4, 0xF1, 0x20, 0x22, 0x22});
    EXPECT_EQ(1, acall.table.LineHasCall("a.c", 1));  // ACALL (0xF1)
}

TEST_F(LineTableTest, CodeByteReadsOnlyUpToTheCodeTop)
{
    EXPECT_EQ(0x05, Table().CodeByte(0x0F));
    EXPECT_EQ(-1, Table().CodeByte(0x10));
    EXPECT_EQ(-1, Table().CodeByte(-1));

    CLineTable table;
    table.SetImage({0x11, 0x22, 0x33});
    table.SetCodeTop(1);
    EXPECT_EQ(0x22, table.CodeByte(1));
    EXPECT_EQ(-1, table.CodeByte(2));
    table.SetCodeTop(10);  // a code top beyond the image still reads nothing past it
    EXPECT_EQ(0x33, table.CodeByte(2));
    EXPECT_EQ(-1, table.CodeByte(3));
}

// A rebuild forgets every address of the table before it and finds those of the new one.
TEST(LineTableRebuild, ClearForgetsTheOldAddresses)
{
    CLineTable table;
    const auto entry = [](int address, int line) {
        LineEntry e;
        e.address = address;
        e.line = line;
        e.filename = QStringLiteral("m.c");
        return e;
    };
    table.Clear();
    for (const auto& [address, line] : {std::pair{0x10, 1}, {0x20, 2}, {0xFFFF, 3}, {0x10000, 4}}) {
        table.Append(entry(address, line));
    }
    table.Finish();
    EXPECT_EQ(2, table.EntryIndexOf(0xFFFF));
    table.Clear();
    table.Append(entry(0x20, 7));
    table.Append(entry(0x30, 8));
    table.Finish();
    EXPECT_EQ(-1, table.EntryIndexOf(0x10));
    EXPECT_EQ(0, table.EntryIndexOf(0x20));
    EXPECT_EQ(1, table.EntryIndexOf(0x30));
    EXPECT_EQ(-1, table.EntryIndexOf(0xFFFF));
    EXPECT_EQ(-1, table.EntryIndexOf(0x10000));
    EXPECT_EQ(-1, table.FindAddress(QStringLiteral("m.c"), 1));
    EXPECT_EQ(0x30, table.FindAddress(QStringLiteral("m.c"), 8));
}

// A C line's code runs up to the first record of the next greater line of the same file; the
// greatest line at an address decides, lines from 0xFFFF up do not count, and with no greater
// line the range runs to the end of the code.
TEST(CdbLineBuilder, NextLineAddressRules)
{
    CCdbTableBuilder built;
    std::vector<uint8_t> code(10, 0xE4);  // CLR A
    code[3] = 0x22;                       // RET: the end of m1's function
    built.Build("L:C$m1.c$1$0$0:0\n"
                "L:C$m1.c$2$0$0:2\n"
                "L:C$m2.c$1$0$0:4\n"  // the second module numbers its lines from 1 again
                "L:C$m2.c$2$0$0:6\n"
                "L:C$m2.c$7$0$0:6\n"
                "L:C$m2.c$65535$0$0:8\n",
                code);
    const CLineTable& t = built.table;
    ASSERT_EQ(10, t.EntryCount());
    EXPECT_EQ(0x02, t.FindLineEnd("m1.c", 1));
    EXPECT_EQ(0x04, t.FindAddress("m2.c", 1));  // not cut off by m1.c's line 2 at 0x02
    EXPECT_EQ(0x06, t.FindLineEnd("m2.c", 1));
    EXPECT_EQ(0x06, t.FindAddress("m2.c", 7));
    EXPECT_EQ(0x0A, t.FindLineEnd("m2.c", 7));
    EXPECT_EQ(-1, t.FindAddress("m2.c", 2));  // its address shows the greater line 7
    EXPECT_EQ(65535, t.Entry(9).line);
}

TEST(CdbLineBuilder, RecordOutsideTheCodeDoesNotHideLaterRecords)
{
    CCdbTableBuilder built;
    built.Build("L:C$a.c$1$0$0:0\nL:C$a.c$2$0$0:8000\nL:C$a.c$3$0$0:2\n", {0xE4, 0x22, 0xE4, 0x22});
    ASSERT_EQ(4, built.table.EntryCount());
    EXPECT_EQ(2, built.table.FindAddress("a.c", 3));
}

struct ExitCase {
    const char* name;
    int address;
    std::vector<int> targets;
};

TEST(LineExits, JumpTargetsLeavingTheLine)
{
    CCdbTableBuilder built;
    built.Build("L:C$a.c$1$0$0:0\nL:C$a.c$2$0$0:C\nL:C$a.c$3$0$0:E\nL:C$a.c$4$0$0:11\n",
                {
                    0x70, 0x03,        // 00 JNZ 0x05: inside the line
                    0x40, 0x08,        // 02 JC 0x0C: the next line's start leaves the line
                    0xDF, 0xFA,        // 04 DJNZ R7,0x00: back to the line start
                    0xB4, 0x05, 0xF7,  // 06 CJNE A,#5,0x00: back to the line start
                    0x02, 0x00, 0x07,  // 09 LJMP 0x0007: inside
                    0x80, 0xFE,        // 0C SJMP to itself
                    0x02, 0x12, 0x34,  // 0E LJMP 0x1234
                    0x22,              // 11 RET
                });
    const ExitCase cases[] = {
        {"conditional jumps back to the start", 0x04, {0x0C, 0x00, 0x00}},
        {"SJMP to itself", 0x0C, {0x0C}},
        {"LJMP out", 0x0E, {0x1234}},
        {"RET", 0x11, {}},
        {"not an instruction start", 0x05, {}},
    };
    for (const ExitCase& c : cases) {
        std::vector<int> targets = {99};
        EXPECT_EQ(static_cast<int>(c.targets.size()), built.table.LineExits(c.address, targets))
            << c.name;
        EXPECT_EQ(c.targets, targets) << c.name;
    }
}

TEST(LineExits, AjmpTargetsLieInThePageOfTheFollowingInstruction)
{
    std::vector<uint8_t> code(0x802, 0x00);
    code[0x7FC] = 0x01;  // AJMP page 0, low byte 0x10: always an exit, even into its own line
    code[0x7FD] = 0x10;
    code[0x7FE] = 0x21;  // AJMP page 1, low byte 0x34; the next instruction is in page 0x0800
    code[0x7FF] = 0x34;
    code[0x800] = 0x22;
    CCdbTableBuilder built;
    built.Build("L:C$a.c$1$0$0:7FC\nL:C$a.c$2$0$0:800\n", code);
    std::vector<int> targets;
    EXPECT_EQ(2, built.table.LineExits(0x7FE, targets));
    EXPECT_EQ((std::vector<int>{0x0010, 0x0934}), targets);
}

// The caller's list used to hold 50 targets; every exit is returned.
TEST(LineExits, ReturnsEveryExitOfALongLine)
{
    std::vector<uint8_t> code;
    for (int i = 0; i < 60; ++i) {
        code.insert(code.end(), {0x60, 0x7F});  // JZ far forward, beyond the line
    }
    code.push_back(0x22);
    CCdbTableBuilder built;
    built.Build("L:C$a.c$1$0$0:0\nL:C$a.c$2$0$0:78\n", code);
    std::vector<int> targets;
    EXPECT_EQ(60, built.table.LineExits(0x10, targets));
    EXPECT_EQ(2 + 0x7F, targets.front());
}

}  // namespace
