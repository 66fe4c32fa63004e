/*
 * Configures a single-selection table view over a CGridTableModel that it owns as a child, and
 * translates between pixels, scroll positions and model rows.
 */
#include "ide/gui/debug/CDebugGrid.h"

#include "ide/gui/debug/CGridTableModel.h"

#include <QHeaderView>
#include <QScrollBar>

CDebugGrid::CDebugGrid(GridSource source, const QString& objectName, QWidget* parent)
    : QTableView(parent),
      m_model(new CGridTableModel(std::move(source), this))
{
    setObjectName(objectName);
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    // Scrolling by item makes the scroll bar's value a row number, which ScrollRowToTop relies on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
}

int CDebugGrid::CurrentModelRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : -1;
}

int CDebugGrid::RowsInView() const
{
    const int rowHeight = std::max(verticalHeader()->defaultSectionSize(), 1);
    // Rounds up to count a partly shown row: 100 pixels at 18 per row give 117 / 18 = 6. The
    // minimum height of 1 prevents division by zero.
    return (viewport()->height() + rowHeight - 1) / rowHeight;
}

void CDebugGrid::ScrollRowToTop(int row)
{
    // The scroll bar clamps to its current range, so a stale range would cut the value short.
    updateGeometries();
    verticalScrollBar()->setValue(row);
}
