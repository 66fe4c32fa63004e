#pragma once

#include <QTableView>

class CGridTableModel;
struct GridSource;

// The grid of the SFR, watch and disassembly windows: a table over a GUI-free model, one fixed
// header row, single-line rows of the font's height, whole cells selected one at a time.
class CDebugGrid : public QTableView {
public:
    CDebugGrid(GridSource source, const QString& objectName, QWidget* parent);
    CGridTableModel& Model() { return *m_model; }
    // The model row (1 = first below the header) of the current cell, -1 when none.
    int CurrentModelRow() const;
    // Rows that fit the viewport, a partly shown one included.
    int RowsInView() const;
    // Puts the row (from 0) at the top, as far as the end allows, even before a pending layout
    // has given the scroll bar its range.
    void ScrollRowToTop(int row);

private:
    CGridTableModel* m_model;
};
