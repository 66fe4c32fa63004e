#pragma once

#include "debuginfo/CChangeNotifier.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class CLineTable;

// The contents of the disassembly window without its widget: a grid whose row 0 is the header
// and whose row r stands for line-table entry r - 1, with three columns (address, function
// offset, disassembly), a background per row and the entry shown at the top. Rows are written
// on demand: around the program counter after a stop, and the rows in view after a scroll.
class CDisassemblyModel {
public:
    enum Column {
        ColumnAddress = 0,
        ColumnFunctionOffset = 1,
        ColumnDisassembly = 2,
        ColumnCount = 3
    };
    static constexpr int kInitialRowCount = 200;
    // Backgrounds as 0xRRGGBB: pale yellow, and green for the program counter's row.
    static constexpr uint32_t kNormalBackground = 0xFFFFE0;
    static constexpr uint32_t kProgramCounterBackground = 0x00D000;

    explicit CDisassemblyModel(const CLineTable& table);

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // Set to entries + 1 after each line-table build; texts of rows that stay are kept.
    void SetRowCount(int rows);
    QString Cell(int row, int column) const;
    uint32_t Background(int row) const;
    // Entry shown in the first non-fixed row; the view scrolls to this times the row height.
    int TopEntry() const { return m_topEntry; }

    // After a stop: fill the rows of the entries around the program counter's entry (half the
    // visible rows either side, shifted to stay inside the table), scroll to the first of them
    // and highlight the program counter's row.
    void Refresh(int pc, int visibleRows);
    // After the user scrolled so that grid row firstRow is the first non-fixed row in view.
    void FillOnScroll(int firstRow, int visibleRows);
    // Empties every cell below the header and resets the backgrounds.
    void Clear();

    // Notified after rows, texts, backgrounds or the top entry changed.
    CChangeNotifier& Changes() { return m_changes; }

private:
    struct CRow {
        std::array<QString, ColumnCount> cells;
        bool highlighted = false;
    };

    void ResetBackgrounds();
    void WriteEntries(int first, int last);
    void Highlight();
    int EntryNearest(int pc) const;

    const CLineTable& m_table;
    std::vector<CRow> m_rows;
    int m_topEntry = 0;
    int m_pc = -1;
    CChangeNotifier m_changes;
};
