/*
 * Fills a grid of disassembly rows on demand from the line table. Row 0 is the header and row r
 * shows entry r - 1. Refresh stores the program counter and writes a window around it;
 * FillOnScroll writes the rows scrolled into view and marks that same counter again. Both
 * highlight only after writing, because the highlight is found from the row texts.
 */
#include "debuginfo/CDisassemblyModel.h"

#include "debuginfo/CLineTable.h"
#include "debuginfo/Disassembler.h"

#include <algorithm>

CDisassemblyModel::CDisassemblyModel(const CLineTable& table) : m_table(table)
{
    SetRowCount(kInitialRowCount);
}

void CDisassemblyModel::SetRowCount(int rows)
{
    // The header row survives even a count of 0. Rows that remain keep their old text until they
    // are rewritten or cleared.
    m_rows.resize(static_cast<size_t>(std::max(rows, 1)));
    m_rows[0].cells = {QStringLiteral("Address"), QStringLiteral("Function Offset"),
                       QStringLiteral("Disassembly")};
    m_changes.Notify();
}

QString CDisassemblyModel::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount) {
        return {};
    }
    return m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
}

uint32_t CDisassemblyModel::Background(int row) const
{
    const bool pcRow = row > 0 && row < RowCount() && m_rows[static_cast<size_t>(row)].highlighted;
    return pcRow ? kProgramCounterBackground : kNormalBackground;
}

void CDisassemblyModel::ResetBackgrounds()
{
    for (CRow& row : m_rows) {
        row.highlighted = false;
    }
}

void CDisassemblyModel::WriteEntries(int first, int last)
{
    const int n = m_table.EntryCount();
    // `last` is inclusive, and callers may pass a range that overshoots either end; the loop trims
    // it to the entries and rows that exist.
    for (int index = std::max(first, 0); index <= last && index < n && index + 1 < RowCount();
         ++index) {
        CRow& row = m_rows[static_cast<size_t>(index + 1)];
        const int address = m_table.Entry(index).address;
        row.cells[ColumnAddress] = QStringLiteral("0x%1").arg(address, 4, 16, QLatin1Char('0'));
        DisassembleAt(m_table, address, row.cells[ColumnDisassembly],
                      row.cells[ColumnFunctionOffset]);
    }
}

// The row of the program counter is found by its address text, so it shows only when that row
// has been written. Empty rows and the header never match.
void CDisassemblyModel::Highlight()
{
    for (size_t r = 1; r < m_rows.size(); ++r) {
        const QString& text = m_rows[r].cells[ColumnAddress];
        bool ok = false;
        const int address = text.toInt(&ok, 16);
        m_rows[r].highlighted = ok && address == m_pc;
    }
}

// With no entry at the program counter (a stop outside the source lines), the window centres on
// the last entry below it.
int CDisassemblyModel::EntryNearest(int pc) const
{
    const int exact = m_table.EntryIndexOf(pc);
    if (exact >= 0) {
        return exact;
    }
    // The whole table is scanned, so entries need not be sorted by address. Entry 0 is the answer
    // when none lies below pc.
    int nearest = 0;
    int nearestAddress = -1;
    for (int i = 0; i < m_table.EntryCount(); ++i) {
        const int address = m_table.Entry(i).address;
        if (address < pc && address > nearestAddress) {
            nearest = i;
            nearestAddress = address;
        }
    }
    return nearest;
}

void CDisassemblyModel::Refresh(int pc, int visibleRows)
{
    m_pc = pc;
    m_topEntry = 0;
    ResetBackgrounds();
    const int n = m_table.EntryCount();
    if (n > 0) {
        const int half = std::max(visibleRows - 1, 0) / 2;
        const int i = EntryNearest(pc);
        int first = i - half;
        int last = i + half;
        // A window cut off at one end is shifted, not shortened. With half = 10, entry 3 gives
        // -7..13, which becomes 0..20; with n = 100, entry 95 gives 85..105, which becomes
        // 80..100, and WriteEntries stops at 99.
        if (first < 0) {
            last -= first;
            first = 0;
        }
        if (last > n) {
            first = std::max(first - (last - n), 0);
            last = n;
        }
        WriteEntries(first, last);
        m_topEntry = first;
    }
    Highlight();
    m_changes.Notify();
}

void CDisassemblyModel::FillOnScroll(int firstRow, int visibleRows)
{
    ResetBackgrounds();
    // Converts grid rows to entries: firstRow 1 with 20 visible rows writes entries 0..19, which
    // are rows 1..20.
    WriteEntries(firstRow - 1, firstRow + visibleRows - 2);
    m_topEntry = std::max(firstRow - 1, 0);
    Highlight();
    m_changes.Notify();
}

void CDisassemblyModel::Clear()
{
    // The header, the row count and m_pc stay, so a later scroll can highlight the same address
    // again.
    for (size_t r = 1; r < m_rows.size(); ++r) {
        m_rows[r] = CRow{};
    }
    ResetBackgrounds();
    m_changes.Notify();
}
