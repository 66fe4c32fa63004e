// The line table of the KEIL style: one entry per instruction of each line item, the end of each
// item's code, the drop rule for code already in the table, the session's loading step, and the
// indexed reader against the plain scans of the rules on random files.
#include "OmfWriter.h"
#include "TestEnvironment.h"
#include "debuginfo/CDebugInfo.h"
#include "debuginfo/CKeilReader.h"
#include "debuginfo/KeilLineBuilder.h"
#include "seam/CHeadlessUi.h"
#include "settings/CompilerStyle.h"
#include "support/debuginfo/NaiveKeil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

using namespace OmfTest;

namespace {

// 0x0FE NOP, NOP; 0x100 CLR A; 0x101 MOV 30h,A; 0x103 RET; 0x104 MOV A,#1; 0x106 SJMP $.
const QByteArray kCode = QByteArray::fromHex("0000E4F530227401"
                                             "80FE");
// Address of the first byte of kCode. Its ten bytes fill 0x0FE to 0x107, which is why the lines
// that run to the end of the code end at 0x108.
constexpr int kCodeStart = 0x0FE;

// a.c lines 5 to 8 in main(); then c.c's line 4, whose code runs into a.c's; then d.c's line
// beyond the code.
QByteArray Program()
{
    // The order of the sources matters: a.c comes first and takes 0x100 to 0x107, so c.c's line
    // from 0x0FE keeps just the two NOPs. The content record starts at 0x0FE, and offsets in main
    // count from there, so 0x100 is offset 2.
    COmfWriter omf;
    omf.Scope(kProcedure, "main")
        .Content(0, kCodeStart, kCode)
        .Source("a.c")
        .Lines(0, {{0x100, 5}, {0x101, 6}, {0x103, 7}, {0x104, 8}})
        .Source("c.c")
        .Lines(0, {{0x0FE, 4}})
        .Source("d.c")
        .Lines(0, {{0x200, 1}});
    return omf.Bytes();
}

void LoadCode(CLineTable& table, const QByteArray& code, int start)
{
    // The bytes below start are filled with 0xFF so that an index into the image equals the code
    // address.
    std::vector<uint8_t> image(static_cast<size_t>(start + code.size()), 0xFF);
    std::copy(code.begin(), code.end(), image.begin() + start);
    // The code top is the last valid address, not the size: kCode at 0x0FE makes 0x108 bytes and a
    // top of 0x107. It is set before the move below, after which the size of image can't be relied
    // on.
    table.SetCodeTop(static_cast<int>(image.size()) - 1);
    table.SetImage(std::move(image));
}

TEST(KeilLineTable, OneEntryPerInstructionUpToTheNextLine)
{
    // The code must be in the table before the build, since the entries come from walking its
    // instructions. Clear, build and Finish then follow in this order.
    CKeilReader reader;
    reader.KeilParse(Program());
    CLineTable table;
    LoadCode(table, kCode, kCodeStart);
    table.Clear();
    reader.BuildLineTable(table);
    table.Finish();

    const struct {
        const char* name;
        int address;
        int line;
        int exact;
        const char* file;
        int next;
        int offset;
    } rows[] = {
        {"a line of one instruction", 0x100, 5, 1, "a.c", 0x101, 2},
        {"up to the next line's first address", 0x101, 6, 1, "a.c", 0x103, 3},
        {"a line starting with RET: one byte", 0x103, 7, 1, "a.c", 0x104, 5},
        {"the file's last line: to the end of the code", 0x104, 8, 1, "a.c", 0x108, 6},
        {"inside a line", 0x106, 8, 0, "a.c", 0x108, 8},
        {"another file's line", 0x0FE, 4, 1, "c.c", 0x108, 0},
        {"its second instruction; the third is a.c's and is dropped", 0x0FF, 4, 0, "c.c", 0x108, 1},
    };
    // Five entries come from a.c, two from c.c and none from d.c, whose 0x200 lies above the code
    // top. They stand in the order of the line items, not of the addresses, so 0x0FE follows
    // 0x106. The assertion also keeps the loop within rows.
    ASSERT_EQ(table.EntryCount(), static_cast<int>(std::size(rows)));
    for (int i = 0; i < table.EntryCount(); ++i) {
        const LineEntry& entry = table.Entry(i);
        const auto& row = rows[i];
        EXPECT_EQ(entry.address, row.address) << row.name;
        EXPECT_EQ(entry.line, row.line) << row.name;
        EXPECT_EQ(entry.exact, row.exact) << row.name;
        EXPECT_EQ(entry.filename, row.file) << row.name;
        EXPECT_EQ(entry.next_address, row.next) << row.name;
        EXPECT_EQ(entry.lang, 1) << row.name;
        EXPECT_EQ(entry.functionName, "main") << row.name;
        EXPECT_EQ(entry.functionOffset, row.offset) << row.name;
    }
}

TEST(KeilLineTable, CodeListedAgainAddsNothing)
{
    // Line 9 repeats 0x101 (and becomes its line, the greatest there); line 3 starts inside
    // line 6's MOV and is kept, being an address the table does not have.
    COmfWriter omf;
    omf.Source("a.c").Lines(0, {{0x100, 5}, {0x101, 6}, {0x103, 7}}).Lines(0, {{0x101, 9}});
    omf.Lines(0, {{0x102, 3}});
    CKeilReader reader;
    reader.KeilParse(omf.Bytes());
    CLineTable table;
    LoadCode(table, kCode, kCodeStart);
    table.Clear();
    BuildKeilLineTable(reader, table);
    table.Finish();
    QStringList built;
    for (int i = 0; i < table.EntryCount(); ++i) {
        const LineEntry& e = table.Entry(i);
        built << QStringLiteral("%1:%2 item %3 to %4 in '%5'+%6")
                     .arg(e.address, 0, 16)
                     .arg(e.line)
                     .arg(e.sourceIndex)
                     .arg(e.next_address, 0, 16)
                     .arg(e.functionName)
                     .arg(e.functionOffset);
    }
    // No content record: no function, and the offset is the address less -1.
    EXPECT_EQ(built,
              (QStringList{"100:5 item 1 to 101 in ''+257", "101:9 item 2 to 102 in ''+258",
                           "103:7 item 3 to 104 in ''+260", "102:3 item 5 to 103 in ''+259"}));
}

// ---- the session's loading step ----

class KeilLoadDebugInfoTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The empty sink discards error texts; the test reads the messages from m_ui instead.
        m_ui.SetErrorSink([](const QString&) {});
        m_project.compilerStyle = kStyleKeil;
        m_project.directory = m_dir.path() + "/";
        m_project.name = "demo";
        m_project.hexFileName = "demo.hex";
        // The code of Program() from 0x0FE, in one data record.
        ASSERT_TRUE(KorvanTest::WriteFile(m_dir.filePath("demo.hex"),
                                          ":0A00FE000000E4F53022740180FEDA\n:00000001FF\n"));
        // The object file goes by the project's name with the ending exe, although it holds
        // records and no program.
        ASSERT_TRUE(KorvanTest::WriteFile(m_dir.filePath("demo.exe"), Program()));
        m_info.SetReader(kStyleKeil, &m_reader);
    }

    QTemporaryDir m_dir;
    DebugProject m_project;
    CHeadlessUi m_ui;
    // m_ui has to be declared before this member, because the initializer passes it in and members
    // are built in the order of declaration.
    CDebugInfo m_info{m_ui};
    CKeilReader m_reader;
};

TEST_F(KeilLoadDebugInfoTest, TheSessionStartBuildsTheTableFromTheObjectFile)
{
    ASSERT_EQ(m_info.LoadDebugInfo(m_project), 1);
    // The top comes from the hex file, whose ten data bytes start at 0x0FE, while the line entries
    // come from the object file. The results match those of the first test, now reached through
    // the session.
    EXPECT_EQ(m_info.CodeTop(), 0x107);
    EXPECT_EQ(m_info.Lines().EntryCount(), 7);
    EXPECT_EQ(m_info.Lines().FindAddress("a.c", 8), 0x104);
    EXPECT_EQ(m_info.Lines().FindLineEnd("a.c", 8), 0x108);
    EXPECT_EQ(m_info.Disassembly().RowCount(), 8);

    // Without its object file the reader fails silently and the table stays.
    m_project.name = "other";
    // The hex file can still be found, so the object file is what is missing and the -1 comes from
    // that step.
    m_project.hexFileName = "demo.hex";
    EXPECT_EQ(m_info.LoadDebugInfo(m_project), -1);
    EXPECT_EQ(m_info.Lines().EntryCount(), 7);
    EXPECT_TRUE(m_ui.Messages().isEmpty());
}

// ---- the indexes against the rules ----

QByteArray RandomFile(std::mt19937& random)
{
    // Gives 0 to n-1. n must be above 0, because the remainder of a division by zero is undefined.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const QByteArray names[] = {"f", "g", "A.c", "b.c"};
    COmfWriter omf;
    // No records at all is a valid outcome and tests the empty file.
    const int records = pick(24);
    for (int r = 0; r < records; ++r) {
        // The ranges are kept small so that addresses, lines and names collide often: 0x60
        // addresses, ten line numbers and four names. Two of the seven cases make line records,
        // since most rules are about them.
        switch (pick(7)) {
        case 0:
            omf.Source(names[2 + pick(2)]);
            break;
        case 1:
            omf.Scope(pick(4), names[pick(2)]);
            break;
        case 2:
            omf.Content(0, pick(0x50), QByteArray(pick(24), '\0'));
            break;
        case 3:
        case 4: {
            std::vector<std::pair<int, int>> lines;
            for (int n = pick(6); n > 0; --n) {
                lines.emplace_back(pick(0x60), 1 + pick(10));
            }
            omf.Lines(0, lines);
            break;
        }
        case 5:
            omf.Symbols(pick(2), {{kData, pick(0x80), pick(9), names[pick(4)]}});
            break;
        default:
            // A record of a random type below 0x30 with up to seven equal bytes; it may hit a
            // known type with contents that make no sense for it.
            omf.Record(pick(0x30), QByteArray(pick(8), static_cast<char>(pick(256))));
            break;
        }
    }
    QByteArray file = omf.Bytes();
    // Overwrites up to two bytes anywhere, so a length, a count or a type can change and shift how
    // the rest is read. The check for an empty file also keeps pick from getting 0.
    for (int n = pick(3); n > 0 && !file.isEmpty(); --n) {
        file[pick(static_cast<int>(file.size()))] = static_cast<char>(pick(256));
    }
    return file;
}

TEST(KeilIndexedVsNaive, RandomFilesAnswerAsThePlainScans)
{
    // The fixed seed repeats the same rounds in each run, and the trace below adds the bytes of
    // the file, so a failing round can be studied alone.
    std::mt19937 random(51);
    for (int round = 0; round < 400; ++round) {
        const QByteArray file = RandomFile(random);
        // The image ends at 0x57 while line addresses go up to 0x5F, so some lines lie outside the
        // code. The random top below cuts it shorter still.
        std::vector<uint8_t> image(0x58);
        for (uint8_t& byte : image) {
            byte = static_cast<uint8_t>(random());
        }
        const int codeTop = static_cast<int>(random() % image.size());
        CKeilReader reader;
        reader.KeilParse(file);
        CLineTable table;
        table.SetCodeTop(codeTop);
        // Passed as a copy, because the plain scans need the same image further down.
        table.SetImage(image);
        table.Clear();
        reader.BuildLineTable(table);
        table.Finish();
        // The scans work on the items the reader has parsed. A mistake in the parsing would thus
        // reach both sides unseen; what is compared here is the queries and the table.
        const CNaiveKeil naive(reader.Items(), image, codeTop);
        const QString at = QStringLiteral("round %1 file %2").arg(round).arg(file.toHex());
        SCOPED_TRACE(at.toStdString());

        // Starts below 0 and goes past the highest generated line address, to cover misses on both
        // sides.
        for (int address = -2; address < 0x80; ++address) {
            // Both sides start from the same marks, so an output that one side writes and the
            // other leaves alone shows up as a difference.
            QString fileA = "?", fileB = "?", nameA = "?", nameB = "?";
            int exactA = -1, exactB = -1;
            ASSERT_EQ(reader.KeilLineAt(address, fileA, exactA),
                      naive.KeilLineAt(address, fileB, exactB));
            ASSERT_EQ(fileA, fileB);
            ASSERT_EQ(exactA, exactB);
            ASSERT_EQ(reader.KeilFunctionAt(address, nameA), naive.KeilFunctionAt(address, nameB));
            ASSERT_EQ(nameA, nameB);
        }
        for (int item = 0; item < static_cast<int>(reader.Items().size()); ++item) {
            QString a = "?", b = "?";
            reader.KeilProcedureOf(item, a);
            naive.KeilProcedureOf(item, b);
            ASSERT_EQ(a, b);
            const KeilItem& it = reader.Items()[static_cast<size_t>(item)];
            if (it.IsLineItem()) {
                ASSERT_EQ(reader.KeilNextLineAddress(item, table), naive.KeilNextLineAddress(item));
            }
            if (it.IsSymbol()) {
                // Local symbols are asked for too: the names are few, so a local often shares its
                // name with a public symbol.
                ASSERT_EQ(reader.KeilSymbolType(it.name), naive.KeilSymbolType(it.name));
            }
        }
        const std::vector<LineEntry> expected = naive.BuildLineTable();
        // Equal counts are required first, because the loop reads both tables with the same index.
        ASSERT_EQ(table.EntryCount(), static_cast<int>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            const LineEntry& a = table.Entry(static_cast<int>(i));
            const LineEntry& b = expected[i];
            ASSERT_TRUE(a.address == b.address && a.line == b.line && a.exact == b.exact &&
                        a.filename == b.filename && a.next_address == b.next_address &&
                        a.sourceIndex == b.sourceIndex && a.functionName == b.functionName &&
                        a.functionOffset == b.functionOffset && a.lang == b.lang)
                << "entry " << i;
        }
    }
}

}  // namespace
