/*
 * Feeds CDB debug records, as short texts or as files in a temporary directory, to the reader and
 * checks the table it builds from them. The fixture's Parse() runs the reader on a text and
 * returns its table by reference, so the checks on one result must be finished before the next
 * call. Loading by project goes through CdbLoad() instead, with messages to the user collected by
 * a headless UI. The last test needs no reader: it checks the list of source files drawn from the
 * same kind of text.
 */
#include "TestEnvironment.h"
#include "debuginfo/CCdbReader.h"
#include "debuginfo/CdbSources.h"
#include "seam/CHeadlessUi.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class CdbReaderTest : public testing::Test {
protected:
    CdbReaderTest()
    {
        // Drops whatever reaches the error sink; the message for an unreadable file is checked
        // through Messages() instead.
        m_ui.SetErrorSink([](const QString&) {});
    }

    const CdbTable& Parse(const std::string& text, const QStringList& sources = {})
    {
        m_cdb.CdbParse(text, sources);
        return m_cdb.Table();
    }

    // Must stay declared before m_cdb, which is constructed with it: members are built in order of
    // declaration and destroyed in reverse.
    CHeadlessUi m_ui;
    CCdbReader m_cdb{m_ui};
};

// The type fields are four characters wide and need not end in a null when full, so the length is
// bounded. A field of nulls gives an empty string.
std::string Type(const char (&field)[4])
{
    return std::string(field, strnlen(field, 4));
}

TEST_F(CdbReaderTest, LoadsProjectFileAndReportsUnreadableOne)
{
    QTemporaryDir dir;
    DebugProject project;
    // The directory carries its closing slash and the name has no extension: "demo" loads
    // demo.cdb.
    project.directory = dir.path() + "/";
    project.name = "demo";

    ASSERT_TRUE(KorvanTest::WriteFile(dir.filePath("demo.cdb"),
                                      "L:C$demo.c$3$0_0$1:10\nL:C$demo.c$4$0_0$1:13\n"));
    EXPECT_EQ(1, m_cdb.CdbLoad(project));
    EXPECT_EQ(2u, m_cdb.Table().size());

    // A failed open keeps the previous table and tells the user.
    project.name = "missing";
    EXPECT_EQ(-1, m_cdb.CdbLoad(project));
    EXPECT_EQ(QStringList{"cannot read cdb file."}, m_ui.Messages());
    EXPECT_EQ(2u, m_cdb.Table().size());

    // A file of only module and function records empties the table and still succeeds.
    ASSERT_TRUE(KorvanTest::WriteFile(dir.filePath("modules.cdb"),
                                      "M:demo\r\nF:G$main$0_0$0({2}DF,SV:S),C,0,0,0,0,0\r\n"));
    project.name = "modules";
    EXPECT_EQ(1, m_cdb.CdbLoad(project));
    EXPECT_TRUE(m_cdb.Table().empty());
}

TEST_F(CdbReaderTest, ReadsLineFunctionAndLocalRecords)
{
    const CdbTable& t = Parse("L:C$main.c$14$0_0$3:62\n"  // SDCC 4.2 level form
                              "L:G$main$0$0:6F\n"
                              "L:XG$main$0$0:CD\n"
                              "L:Lmain$i$1$1:21\n"        // older scope form
                              "L:Lutil.add$b$1_0$1:1E\n"  // SDCC 4.2: module.function
                              "L:Fmain$twice$0$0:62\nL:XFmain$twice$0$0:6E\n");
    ASSERT_EQ(7u, t.size());
    EXPECT_EQ('C', t[0].RecordSpec);
    EXPECT_EQ("main.c", t[0].Name);
    EXPECT_EQ(14, t[0].Line);
    EXPECT_EQ(0, t[0].Level);
    EXPECT_EQ(3, t[0].Block);
    EXPECT_EQ(0x62u, t[0].Address);

    EXPECT_EQ('G', t[1].RecordSpec);
    EXPECT_EQ("main", t[1].Name);
    EXPECT_EQ(0x6Fu, t[1].Address);
    EXPECT_EQ('X', t[2].RecordSpec);
    EXPECT_EQ(0xCDu, t[2].Address);

    EXPECT_EQ('L', t[3].RecordSpec);
    EXPECT_EQ("main", t[3].ScopeName);
    EXPECT_EQ("i", t[3].LocalName);
    EXPECT_EQ(1, t[3].Level);
    EXPECT_EQ(0x21u, t[3].Address);
    // Of "util.add" only the function is kept as the scope; a scope without a dot, as in the
    // record before, is kept whole.
    EXPECT_EQ("add", t[4].ScopeName);
    EXPECT_EQ("b", t[4].LocalName);
    EXPECT_EQ(0x1Eu, t[4].Address);
    // A static function's start and end name its module.
    EXPECT_EQ('F', t[5].RecordSpec);
    EXPECT_EQ("twice", t[5].Name);
    EXPECT_EQ("main", t[5].ScopeName);
    EXPECT_EQ(0x62u, t[5].Address);
    // The end of a static function gets its own letter, Y, where the end of a global one gets X.
    EXPECT_EQ('Y', t[6].RecordSpec);
    EXPECT_EQ(0x6Eu, t[6].Address);

    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(static_cast<int>(i), t[i].RecordIndex);
        EXPECT_EQ('L', t[i].RecordType);
    }
}

// An assembler line record counts only for a module the project lists as <module>.asm.
TEST_F(CdbReaderTest, KeepsAssemblerLinesOfProjectSourcesOnly)
{
    // Case and directory are ignored, with either kind of slash, but the whole file name must
    // match: "main.asm.c" does not count as main.asm. The C record in the text is kept in every
    // case, which shows that dropping a line does not disturb the next.
    const struct {
        QStringList sources;
        bool kept;
    } cases[] = {
        {{"MAIN.ASM"}, true},
        {{"util.c", "main.asm"}, true},
        {{"main.c"}, false},
        {{"/home/u/lib/Main.asm"}, true},  // a source outside the project directory
        {{"C:\\work\\main.asm"}, true},
        {{"/home/u/main.asm.c"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        const CdbTable& t = Parse("L:A$main$12:3A\nL:C$x.c$5$0$0:40\n", c.sources);
        ASSERT_EQ(c.kept ? 2u : 1u, t.size()) << c.sources.join(",").toStdString();
        if (c.kept) {
            EXPECT_EQ('A', t[0].RecordSpec);
            // The name is built from the module in the record plus ".asm", not copied from the
            // project's list, which may say MAIN.ASM.
            EXPECT_EQ("main.asm", t[0].Name);
            EXPECT_EQ(12, t[0].Line);
            EXPECT_EQ(0x3Au, t[0].Address);
        }
        EXPECT_EQ('C', t.back().RecordSpec);
        EXPECT_EQ(0x40u, t.back().Address);
    }
    // Records of kept and dropped modules in turn, each module's case as the file writes it.
    const CdbTable& mixed =
        Parse("L:A$main$1:0\nL:A$util$2:1\nL:A$Main$3:2\nL:A$util$4:3\nL:A$boot$5:4\n",
              {"main.ASM", "Boot.asm"});
    ASSERT_EQ(3u, mixed.size());
    EXPECT_EQ(1, mixed[0].Line);
    EXPECT_EQ("Main.asm", mixed[1].Name);
    EXPECT_EQ("boot.asm", mixed[2].Name);
}

TEST_F(CdbReaderTest, ReadsGlobalSymbolTypeForms)
{
    // In "({16}DA16d,SC:U),E" the braces give the size 16, DA is the declarator without its count,
    // SC the target, U the sign and E the address space. A plain type such as SI has no target. In
    // a longer chain the target is the second link, so "DG,DG,SC" gives DG, and a structure's name
    // is split from its ST.
    const struct {
        const char* text;
        int size;
        const char* dcl;
        const char* target;
        char sign;
        char space;
        const char* structName;
    } cases[] = {
        {"S:G$buf$0_0$0({16}DA16d,SC:U),E,0,0", 16, "DA", "SC", 'U', 'E', ""},
        {"S:G$p$0$0({3}DG,STpoint:U),E,0,0", 3, "DG", "ST", 'U', 'E', "point"},
        {"S:G$pt$0_0$0({7}STpoint:S),E,0,0", 7, "ST", "", 'S', 'E', "point"},
        {"S:G$n$0_0$0({2}SI:S),F,0,0", 2, "SI", "", 'S', 'F', ""},
        {"S:G$f$0_0$0({2}DF,SI:S),C,0,0", 2, "DF", "", 'S', 'C', ""},
        {"S:G$pp$0_0$0({3}DG,DG,SC:U),E,0,0", 3, "DG", "DG", 'U', 'E', ""},
        {"S:G$c$0_0$0({1}DC,STnode:U),G,0,0", 1, "DC", "ST", 'U', 'G', "node"},
    };
    for (const auto& c : cases) {
        const CdbTable& t = Parse(c.text);
        ASSERT_EQ(1u, t.size()) << c.text;
        const CdbRecord& r = t[0];
        EXPECT_EQ('S', r.RecordType);
        EXPECT_EQ('G', r.RecordSpec);
        EXPECT_EQ(c.size, r.memory_size) << c.text;
        EXPECT_EQ(c.dcl, Type(r.dcl_type)) << c.text;
        EXPECT_EQ(c.target, Type(r.target_type)) << c.text;
        EXPECT_EQ(c.sign, r.sign) << c.text;
        EXPECT_EQ(c.space, r.address_space) << c.text;
        EXPECT_EQ(c.structName, r.StructName.toStdString()) << c.text;
    }
}

// Locals and file statics are kept with their owner; a local named like a record letter is a
// name, and the records after it are read as they are.
TEST_F(CdbReaderTest, ReadsLocalAndFileStaticSymbolsWithTheirOwner)
{
    for (const char* local : {"S", "L", "T"}) {
        const std::string text = std::string("S:Lmain.f$") + local +
                                 "$1_0$2({1}SC:U),R,0,0,[r7]\n"
                                 "S:Fmain$s$0_0$0({2}SI:S),E,0,0\n"
                                 "S:G$x$0_0$0({2}SI:S),E,0,0\n"
                                 "L:C$main.c$7$0_0$1:30\n";
        const CdbTable& t = Parse(text);
        ASSERT_EQ(4u, t.size()) << local;
        EXPECT_EQ('L', t[0].RecordSpec);
        // A symbol record puts the local's name in Name, whereas a local's line record above puts
        // it in LocalName.
        EXPECT_EQ(local, t[0].Name.toStdString());
        EXPECT_EQ("f", t[0].ScopeName);
        EXPECT_EQ('R', t[0].address_space);
        EXPECT_EQ("r7", t[0].Registers);
        EXPECT_EQ('F', t[1].RecordSpec);
        // For a file static the owner is the module; for a local it is the function.
        EXPECT_EQ("main", t[1].ScopeName);
        EXPECT_EQ("SI", t[1].TypeChain);
        EXPECT_EQ("x", t[2].Name);
        EXPECT_EQ("SI", Type(t[2].dcl_type));
        EXPECT_EQ('E', t[2].address_space);
        EXPECT_EQ(7, t[3].Line);
        EXPECT_EQ(0x30u, t[3].Address);
    }
}

TEST_F(CdbReaderTest, TruncatedRecordsKeepWhatTheyHaveAndUnknownOnesFallAway)
{
    const CdbTable& line = Parse("L:C$a.c$5");
    ASSERT_EQ(1u, line.size());
    EXPECT_EQ("a.c", line[0].Name);
    EXPECT_EQ(5, line[0].Line);
    EXPECT_EQ(0u, line[0].Address);

    // This parse refills the reader's table, so the earlier reference must not be used for the old
    // record from here on.
    const CdbTable& symbol = Parse("S:G$v");
    ASSERT_EQ(1u, symbol.size());
    EXPECT_EQ("v", symbol[0].Name);
    EXPECT_EQ("", Type(symbol[0].dcl_type));
    EXPECT_EQ('\0', symbol[0].sign);

    const CdbTable& type = Parse("T:Fm$tag");
    ASSERT_EQ(1u, type.size());
    EXPECT_EQ("tag", type[0].StructName);
    EXPECT_EQ("", type[0].ListStr);

    // Each of these gives no row: an unknown letter after X, an F record with no module name
    // before the dollar sign, a type record marked G, a lone record letter and an empty text.
    for (const char* text :
         {"L:XX$1:2", "L:F$f$0$0:3", "T:G$y[z]", "S:F$x$0$0({2}SI:S),E,0,0", "L", "S", "T", ""}) {
        EXPECT_TRUE(Parse(text).empty()) << text;
    }
}

TEST(CdbSourcesTest, ListsEachSourceWithLinesOnceInOrderOfFirstMention)
{
    const std::string text = "M:main\n"
                             "F:G$main$0$0({2}DF,SV:S),C,0,0,0,0,0\n"
                             "S:G$counter$0$0({2}SI:U),E,0,0\n"
                             "L:C$main.c$12$0$0:10\n"
                             "L:A$startup$40:0\n"
                             "L:C$util.c$3$0$0:2A\n"
                             "L:G$main$0$0:10\n"
                             "L:C$main.c$13$0$0:14\n"
                             "L:XG$main$0$0:30\n";
    // Only C and A line records name a source. The second main.c line adds nothing, and startup
    // gets its ".asm" here without any project list to confirm it.
    EXPECT_EQ(CdbSources::SourceFiles(text), QStringList({"main.c", "startup.asm", "util.c"}));
    EXPECT_TRUE(CdbSources::SourceFiles("M:main\nL:G$main$0$0:10\n").isEmpty());
    EXPECT_TRUE(CdbSources::SourceFiles("L:C").isEmpty());  // a record cut short
}

}  // namespace
