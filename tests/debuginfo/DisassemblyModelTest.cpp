/*
 * Checks the model behind the disassembly grid: which rows it fills around a program counter or on
 * scrolling, which row it highlights, and what clearing leaves. The fixture fills a line table
 * that the model was constructed on, sizes the grid, and reads results back through the cells and
 * background colours. Grid row 0 is the header, so table entry i stands on row i + 1.
 */
#include "debuginfo/CDisassemblyModel.h"
#include "debuginfo/CLineTable.h"

#include <gtest/gtest.h>

namespace {

// n one-byte instructions (NOP) at 0x100.., entry i on line i + 1 of main.c.
class DisassemblyModelTest : public testing::Test {
protected:
    void Build(int n)
    {
        // The image reaches to 0x1FF, well past the entries, so a program counter can lie inside
        // the code and still have no entry.
        m_table.SetImage(std::vector<uint8_t>(0x200, 0x00));
        m_table.SetCodeTop(0x1FF);
        m_table.Clear();
        for (int i = 0; i < n; ++i) {
            LineEntry e;
            e.address = 0x100 + i;
            e.line = i + 1;
            e.exact = 1;
            e.lang = 1;
            e.filename = "main.c";
            m_table.Append(e);
        }
        m_table.Finish();
        m_model.SetRowCount(n + 1);
    }
    // Entries whose rows hold text, and the rows highlighted.
    std::vector<int> FilledEntries() const
    {
        std::vector<int> entries;
        // Starts below the header, whose address cell holds text and would otherwise count as
        // entry -1.
        for (int row = 1; row < m_model.RowCount(); ++row) {
            if (!m_model.Cell(row, CDisassemblyModel::ColumnAddress).isEmpty()) {
                entries.push_back(row - 1);
            }
        }
        return entries;
    }
    std::vector<int> HighlightedRows() const
    {
        std::vector<int> rows;
        // Includes row 0, so that a wrongly highlighted header is caught too.
        for (int row = 0; row < m_model.RowCount(); ++row) {
            if (m_model.Background(row) == CDisassemblyModel::kProgramCounterBackground) {
                rows.push_back(row);
            }
        }
        return rows;
    }
    static std::vector<int> Range(int first, int last)
    {
        std::vector<int> v;
        for (int i = first; i <= last; ++i) {
            v.push_back(i);
        }
        return v;
    }

    // Must stay declared before m_model, which is constructed from it; members are initialised in
    // order of declaration.
    CLineTable m_table;
    CDisassemblyModel m_model{m_table};
};

TEST_F(DisassemblyModelTest, StartsWithHeaderAndEmptyRows)
{
    EXPECT_EQ(200, m_model.RowCount());
    EXPECT_EQ("Address", m_model.Cell(0, 0));
    EXPECT_EQ("Function Offset", m_model.Cell(0, 1));
    EXPECT_EQ("Disassembly", m_model.Cell(0, 2));
    EXPECT_EQ("", m_model.Cell(1, 0));
    EXPECT_EQ(0xFFFFE0u, m_model.Background(1));
}

TEST_F(DisassemblyModelTest, RefreshFillsTheRowsAroundTheProgramCounter)
{
    // With h = visibleRows / 2, a middle entry gets h entries on both sides: 5 rows around entry
    // 10 give 8 to 12. At the start the window moves down instead of shrinking, so 11 rows on
    // entry 0 give 0 to 10.
    const struct {
        const char* name;
        int entries;
        int pcEntry;
        int visibleRows;
        int first;
        int last;
    } cases[] = {
        {"PC on the first entry", 20, 0, 11, 0, 10},
        {"PC in the middle", 20, 10, 5, 8, 12},
        {"PC on the last entry", 20, 19, 7, 20 - 6, 19},  // h = 3: entries n - 2h .. n - 1
        {"table shorter than the window", 3, 1, 11, 0, 2},
        {"a single visible row", 20, 10, 1, 10, 10},
    };
    for (const auto& c : cases) {
        Build(c.entries);
        // The model lives on from case to case, so rows written for the previous one must go
        // before the filled entries are compared.
        m_model.Clear();
        m_model.Refresh(0x100 + c.pcEntry, c.visibleRows);
        EXPECT_EQ(Range(c.first, c.last), FilledEntries()) << c.name;
        EXPECT_EQ(c.first, m_model.TopEntry()) << c.name;
        EXPECT_EQ(std::vector<int>{c.pcEntry + 1}, HighlightedRows()) << c.name;
    }
}

TEST_F(DisassemblyModelTest, RowTexts)
{
    Build(20);
    m_model.Refresh(0x102, 5);
    EXPECT_EQ("0x0102", m_model.Cell(3, CDisassemblyModel::ColumnAddress));
    EXPECT_EQ("+0", m_model.Cell(3, CDisassemblyModel::ColumnFunctionOffset));
    EXPECT_EQ("NOP (main.c:3!)", m_model.Cell(3, CDisassemblyModel::ColumnDisassembly));
}

// A stop outside the source lines: the rows around the nearest entry below are shown and no row
// is highlighted.
TEST_F(DisassemblyModelTest, ProgramCounterWithoutEntry)
{
    Build(20);
    // The last entry is at 0x113, so 0x180 falls back on entry 19; with h = 2 the window is
    // entries 16 to 19.
    m_model.Refresh(0x180, 5);
    EXPECT_EQ(Range(16, 19), FilledEntries());  // as for a PC on the last entry
    EXPECT_TRUE(HighlightedRows().empty());
}

// Only written rows can match the program counter: empty rows and the header ("Add..." reads
// as 0xadd) never do.
TEST_F(DisassemblyModelTest, HighlightIgnoresEmptyRowsAndHeader)
{
    m_table.SetImage(std::vector<uint8_t>(0x1000, 0x00));
    m_table.SetCodeTop(0xFFF);
    m_table.Clear();
    for (int address : {0x000, 0xADD}) {
        LineEntry e;
        e.address = address;
        e.line = address + 1;
        e.filename = "a.c";
        m_table.Append(e);
    }
    m_table.Finish();
    // Sixty rows for two entries leave many blank address cells, which would match a program
    // counter of 0 if blank text were read as a number.
    m_model.SetRowCount(60);
    for (int pc : {0x000, 0xADD}) {
        m_model.Clear();
        m_model.Refresh(pc, 1);
        EXPECT_EQ(std::vector<int>{m_table.EntryIndexOf(pc) + 1}, HighlightedRows()) << pc;
    }
}

TEST_F(DisassemblyModelTest, FillOnScrollWritesTheRowsInView)
{
    Build(20);
    m_model.Refresh(0x106, 3);   // entries 5..7, row 7 highlighted
    m_model.FillOnScroll(7, 4);  // grid row 7 at the top: entries 6..9
    // Scrolling adds to what is there: entry 5 stays from the refresh, entries 6 to 9 are in view,
    // and the highlight stays on 0x106.
    EXPECT_EQ(Range(5, 9), FilledEntries());
    EXPECT_EQ(6, m_model.TopEntry());
    EXPECT_EQ(std::vector<int>{7}, HighlightedRows());

    // Row 18 is entry 17, and ten rows from there would run to entry 26, while the table ends at
    // 19.
    m_model.FillOnScroll(18, 10);  // past the end: only existing entries
    EXPECT_EQ(19, FilledEntries().back());
}

TEST_F(DisassemblyModelTest, ClearEmptiesTheRowsButKeepsTheHeader)
{
    Build(20);
    m_model.Refresh(0x100, 11);
    m_model.Clear();
    EXPECT_TRUE(FilledEntries().empty());
    EXPECT_TRUE(HighlightedRows().empty());
    // Row 5 held entry 4 after the refresh, so its empty cells are the work of Clear.
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ("", m_model.Cell(5, column));
    }
    EXPECT_EQ("Address", m_model.Cell(0, 0));
}

}  // namespace
