/*
 * Feeds small hand-written CDB texts to the reader and checks the lookups made on the resulting
 * table: address to line, address to function, symbol type and struct member. Each test parses
 * once and then queries, since the answers come from the records that parse stored. Where several
 * records compete, the tests fix which one wins. They also fix what a failed lookup returns and
 * whether it touches the output arguments, which differs between the queries.
 */
#include "debuginfo/CCdbReader.h"
#include "seam/CHeadlessUi.h"

#include <gtest/gtest.h>

namespace {

class CdbQueriesTest : public testing::Test {
protected:
    void Parse(const std::string& text, const QStringList& sources = {})
    {
        m_cdb.CdbParse(text, sources);
    }

    // Declared before m_cdb, which is built with a reference to it; members are constructed in
    // declaration order.
    CHeadlessUi m_ui;
    CCdbReader m_cdb{m_ui};
};

TEST_F(CdbQueriesTest, LineAtAddress)
{
    // Addresses are hexadecimal without a prefix. The record for 40 stands after the one for 50,
    // so the lookup cannot rely on the file being sorted by address.
    Parse("L:C$a.c$10$0$0:20\n"
          "L:C$b.c$3$0$0:30\n"
          "L:C$a.c$12$0$0:30\n"  // same address: the greatest line wins, with its file
          "L:C$c.c$12$0$0:30\n"  // a tie keeps the first
          "L:A$m$40:50\n"
          "L:C$a.c$11$0$0:40\n",
          {"m.asm"});
    const struct {
        uint32_t address;
        int line;
        const char* file;
        int exact;
    } cases[] = {
        {0x20, 10, "a.c", 1},     {0x25, 10, "a.c", 0}, {0x30, 12, "a.c", 1},
        {0x3F, 12, "a.c", 0},     {0x40, 11, "a.c", 1}, {0x50, 40, "m.asm", 1},
        {0xFFFF, 40, "m.asm", 0},
    };
    for (const auto& c : cases) {
        QString file = "unchanged";
        int exact = -1;
        EXPECT_EQ(c.line, m_cdb.CdbLineAt(c.address, file, exact)) << c.address;
        EXPECT_EQ(c.file, file.toStdString()) << c.address;
        EXPECT_EQ(c.exact, exact) << c.address;
    }
    // Below every line record: nothing, and the file name stays as it was.
    QString file = "unchanged";
    int exact = -1;
    EXPECT_EQ(0, m_cdb.CdbLineAt(0x1F, file, exact));
    EXPECT_EQ("unchanged", file);
    EXPECT_EQ(0, exact);

    // Record 0 is a C line and gives 1; record 4 is an assembler line and gives 2, as does an
    // index past the end. The six records have indexes 0 to 5, so 6 has no address.
    EXPECT_EQ(1, m_cdb.CdbLanguageOf(0));
    EXPECT_EQ(2, m_cdb.CdbLanguageOf(4));
    EXPECT_EQ(2, m_cdb.CdbLanguageOf(99));
    EXPECT_EQ(0x30, m_cdb.CdbRecordAddress(2));
    EXPECT_EQ(-1, m_cdb.CdbRecordAddress(6));
}

TEST_F(CdbQueriesTest, FunctionRanges)
{
    Parse("L:G$counter$0$0:1E\n"  // a variable: no end record, never a function
          "L:G$main$0$0:6F\n"
          "L:G$add$0$0:CE\n"
          "L:G$inner$0$0:70\n"  // overlaps main: main comes first and wins
          "L:G$tail$0$0:E0\n"
          "L:XG$main$0$0:CD\nL:XG$add$0$0:DC\nL:XG$inner$0$0:80\n"
          "L:XG$add$0$0:FF\n"     // a second end of add is never used
          "L:XG$tail$0$0:D0\n");  // ends before it starts: empty range
    // The first end record of a name counts. A name without one gives -1, and names are
    // case-sensitive.
    EXPECT_EQ(0xCD, m_cdb.CdbFunctionEnd("main"));
    EXPECT_EQ(0xDC, m_cdb.CdbFunctionEnd("add"));
    EXPECT_EQ(-1, m_cdb.CdbFunctionEnd("counter"));
    EXPECT_EQ(-1, m_cdb.CdbFunctionEnd("Main"));

    // The end address belongs to the function: 0xDC is still add, 0xDD is nothing. 0x75 lies in
    // main (6F to CD) and in inner (70 to 80), and main wins.
    const struct {
        uint32_t address;
        // Wider than an address, so that -1 stays distinct from 0xFFFFFFFF.
        int64_t start;
        const char* name;
    } cases[] = {
        {0x6F, 0x6F, "main"}, {0x75, 0x6F, "main"}, {0xCD, 0x6F, "main"}, {0xCE, 0xCE, "add"},
        {0xDC, 0xCE, "add"},  {0xDD, -1, ""},       {0xE0, -1, ""},       {0x1E, -1, ""},
        {0x6E, -1, ""},       {0xFFFFFFFF, -1, ""},
    };
    for (const auto& c : cases) {
        // Unlike CdbLineAt, which leaves the file name alone, a miss here clears the name.
        QString name = "previous";
        EXPECT_EQ(c.start, m_cdb.CdbFunctionAt(c.address, name)) << c.address;
        EXPECT_EQ(c.name, name.toStdString()) << c.address;
    }
}

TEST_F(CdbQueriesTest, GlobalSymbolQueriesUseTheFirstGlobalRecord)
{
    Parse("S:Lmain.main$loc$1_0$1({2}SI:S),E,0,0\n"
          "S:Fmain$stat$0_0$0({2}SI:S),E,0,0\n"
          "S:G$pt$0_0$0({7}STpoint:S),E,0,0\n"
          "S:G$pp$0_0$0({3}DG,STpoint:S),E,0,0\n"
          "S:G$buf$0_0$0({16}DA16d,SC:U),E,0,0\n"
          "S:G$n$0_0$0({2}SI:S),E,0,0\n"
          "S:G$pt$0_0$0({2}SI:S),E,0,0\n"  // a later record of the same name is never used
          "L:Lmain.main$tmp$1_0$1:20\n");
    // hasStructName is the return value of CdbStructNameOf and only says that the global symbol
    // exists: n is a plain int, yet the call gives 1 and an empty name. A nullptr in the last two
    // columns means that the text must stay as it was.
    const struct {
        const char* name;
        int isStruct, isPointer, isArray, hasStructName;
        const char* structName;
        const char* element;
    } cases[] = {
        {"pt", 1, 0, 0, 1, "point", nullptr},   {"pp", 0, 1, 0, 1, "point", nullptr},
        {"buf", 0, 0, 1, 1, "", "SC"},          {"n", 0, 0, 0, 1, "", nullptr},
        {"loc", 0, 0, 0, 0, nullptr, nullptr},   // local symbol records are not kept
        {"stat", 0, 0, 0, 0, nullptr, nullptr},  // nor file-static ones
        {"PT", 0, 0, 0, 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.isStruct, m_cdb.CdbIsStruct(c.name)) << c.name;
        EXPECT_EQ(c.isPointer, m_cdb.CdbIsPointerToStruct(c.name)) << c.name;
        EXPECT_EQ(c.isArray, m_cdb.CdbIsArray(c.name)) << c.name;
        QString text = "kept";
        EXPECT_EQ(c.hasStructName, m_cdb.CdbStructNameOf(c.name, text)) << c.name;
        EXPECT_EQ(c.structName ? c.structName : "kept", text.toStdString()) << c.name;
        text = "kept";
        EXPECT_EQ(c.element ? 1 : 0, m_cdb.CdbArrayElementType(c.name, text)) << c.name;
        EXPECT_EQ(c.element ? c.element : "kept", text.toStdString()) << c.name;
    }
    // A local is known by its address record (L:L), not by its symbol record, so tmp counts and
    // loc does not.
    EXPECT_EQ(1, m_cdb.CdbIsLocal("tmp"));
    EXPECT_EQ(0, m_cdb.CdbIsLocal("loc"));
}

TEST_F(CdbQueriesTest, FindMemberWalksTheFirstTypeRecordOfTheTag)
{
    // The number before each member is its offset, the inner one its size: tag starts at 3 and
    // takes 4 bytes, so next starts at 7. The type is the text between the size and the colon, as
    // in DA4d,SC.
    Parse("T:Fmain$point[({0}S:S$x$0_0$0({2}SI:S),Z,0,0)({2}S:S$y$0_0$0({1}SC:U),Z,0,0)"
          "({3}S:S$tag$0_0$0({4}DA4d,SC:U),Z,0,0)({7}S:S$next$0_0$0({3}DG,STpoint:S),Z,0,0)"
          "({10}S:S$inner$0_0$0({4}STpair:S),Z,0,0)]\n"
          "T:Futil$point[({0}S:S$z$0_0$0({2}SI:S),Z,0,0)]\n"
          "T:Fmain$empty[]\n");
    const struct {
        const char* member;
        int offset;
        const char* type;
    } cases[] = {
        {"x", 0, "SI"},          {"y", 2, "SC"}, {"tag", 3, "DA4d,SC"}, {"next", 7, "DG,STpoint"},
        {"inner", 10, "STpair"},
    };
    for (const auto& c : cases) {
        int offset = -1;
        QString type;
        EXPECT_EQ(1, m_cdb.CdbFindMember("point", c.member, offset, type)) << c.member;
        EXPECT_EQ(c.offset, offset) << c.member;
        EXPECT_EQ(c.type, type.toStdString()) << c.member;
    }
    int offset = -1;
    QString type = "kept";
    // z exists only in the second record of point, S is a record letter inside the list and not a
    // member, empty has no members, and pair is mentioned as a type but has no record of its own.
    // All four leave type and offset untouched.
    EXPECT_EQ(0, m_cdb.CdbFindMember("point", "z", offset, type));
    EXPECT_EQ(0, m_cdb.CdbFindMember("point", "S", offset, type));
    EXPECT_EQ(0, m_cdb.CdbFindMember("empty", "x", offset, type));
    EXPECT_EQ(0, m_cdb.CdbFindMember("pair", "x", offset, type));
    EXPECT_EQ("kept", type);
    EXPECT_EQ(-1, offset);
}

TEST_F(CdbQueriesTest, EmptyTableFindsNothing)
{
    Parse("");
    QString text = "kept";
    int exact = -1;
    int offset = -1;
    EXPECT_EQ(0, m_cdb.CdbLineAt(0x10, text, exact));
    EXPECT_EQ(-1, m_cdb.CdbFunctionEnd("main"));
    EXPECT_EQ(-1, m_cdb.CdbFunctionAt(0x10, text));
    // CdbLineAt left "kept" in place; it was CdbFunctionAt that cleared it.
    EXPECT_EQ("", text);
    EXPECT_EQ(0, m_cdb.CdbIsStruct("x"));
    EXPECT_EQ(0, m_cdb.CdbStructNameOf("x", text));
    EXPECT_EQ(0, m_cdb.CdbFindMember("t", "x", offset, text));
    EXPECT_EQ(0, m_cdb.CdbIsLocal("x"));
    EXPECT_EQ(-1, m_cdb.CdbRecordAddress(0));
}

}  // namespace
