#include "debuginfo/Disassembler.h"
#include "debuginfo/CLineTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    std::vector<uint8_t> bytes;
    const char* text;
    int length;
};

// Instruction texts with the operand rules that differ from a plain left-to-right reading.
TEST(DisassembleAt, OperandTexts)
{
    const Case cases[] = {
        {{0x85, 0x30, 0x40}, "MOV 0x40,0x30", 3},     // destination is the third byte
        {{0xB5, 0x20, 0x05}, "CJNE A,0x20,0x5", 3},   // direct in the second byte
        {{0xB4, 0x05, 0xF7}, "CJNE A,#0x5,0xf7", 3},  // rel shown as stored
        {{0xBF, 0x10, 0x00}, "CJNE R7,#0x10,0x0", 3},
        {{0x90, 0x12, 0x34}, "MOV DPTR,0x1234", 3},  // no # before a 16-bit immediate
        {{0x74, 0xFF}, "MOV A,#0xff", 2},
        {{0x75, 0x81, 0x07}, "MOV 0x81,#0x7", 3},  // #data in the third byte
        {{0x43, 0x90, 0x0F}, "ORL 0x90,#0xf", 3},
        {{0xD5, 0x30, 0xFD}, "DJNZ 0x30,0xfd", 3},
        {{0x10, 0x20, 0x03}, "JBC 0x20,0x3", 3},
        {{0xA0, 0x15}, "ORL C,0x15", 2},  // no "/" for a complemented bit
        {{0x80, 0xFE}, "SJMP 0xfe", 2},
        {{0x01, 0x23}, "AJMP 0x23", 2},  // low byte only
        {{0xF1, 0x00}, "ACALL 0x0", 2},
        {{0x12, 0x01, 0x00}, "LCALL 0x100", 3},
        {{0x73}, "JMP @A+DPTR", 1},
        {{0x83}, "MOVC A,@A+PC", 1},
        {{0x84}, "DIV AB", 1},
        {{0xA5}, "DEC DPTR", 1},
        {{0xE2}, "MOVX A,@R0", 1},
        {{0x22}, "RET ", 1},
        {{0x02, 0x12}, "LJMP ??", 3},  // cut off by the end of the code
        {{0x85, 0x30}, "MOV ??,0x30", 3},
    };
    for (const Case& c : cases) {
        CLineTable table;
        table.SetImage(c.bytes);
        table.SetCodeTop(static_cast<int>(c.bytes.size()) - 1);
        QString text = "x";
        QString offset = "x";
        EXPECT_EQ(c.length, DisassembleAt(table, 0, text, offset)) << c.text;
        EXPECT_EQ(c.text, text.toStdString());
        EXPECT_EQ("", offset.toStdString()) << c.text;  // no line entry
    }
}

TEST(DisassembleAt, SourceLocationAndFunctionOffset)
{
    CLineTable table;
    table.SetImage({0x00, 0x00, 0x00, 0x00, 0x00});
    table.SetCodeTop(3);
    table.Clear();
    auto add = [&](int address, int line, int exact, int lang, const char* file,
                   const char* function, int offset) {
        LineEntry e;
        e.address = address;
        e.line = line;
        e.exact = exact;
        e.lang = lang;
        e.filename = file;
        e.functionName = function;
        e.functionOffset = offset;
        table.Append(e);
    };
    add(0, 3, 1, 1, "main.c", "", 0);
    add(1, 3, 0, 1, "main.c", "main", 5);
    add(2, 12, 1, 2, "boot.asm", "", 0);
    table.Finish();

    const struct {
        int address;
        const char* text;
        const char* offset;
        int length;
    } cases[] = {
        {0, "NOP (main.c:3!)", "+0", 1},
        {1, "NOP (main.c:3)", "main+5", 1},
        {2, "NOP (boot.asm:12!)", "", 1},
        {3, "NOP ", "", 1},
        {4, "", "", -1},  // beyond the code top
        {-1, "", "", -1},
    };
    for (const auto& c : cases) {
        QString text = "x";
        QString offset = "x";
        EXPECT_EQ(c.length, DisassembleAt(table, c.address, text, offset)) << c.address;
        EXPECT_EQ(c.text, text.toStdString());
        EXPECT_EQ(c.offset, offset.toStdString());
    }
}

}  // namespace
