#include "ide/gui/debug/CWatchWindow.h"

#include "debug/CDebugViews.h"
#include "ide/gui/debug/CDebugGrid.h"
#include "ide/gui/debug/CGridTableModel.h"

#include <QHeaderView>
#include <QMenu>
#include <QToolTip>
#include <QVBoxLayout>

CWatchWindow::CWatchWindow(CDebugViews& views, QWidget* parent)
    : CDebugWindow(views, IDebugViews::Watch, parent),
      m_model(views.Watches())
{
    setObjectName(QStringLiteral("watchWindow"));
    GridSource source;
    source.rowCount = [this] { return m_model.RowCount(); };
    source.cell = [this](int row, int column) { return m_model.Cell(row, column); };
    source.editable = [this](int row, int column) { return m_model.IsEditable(row, column); };
    source.edit = [this](int row, int column, const QString& text) {
        if (column == CWatchModel::ColumnName) {
            return m_model.EditName(row, text);
        }
        const bool written = m_model.EditValue(row, column, text);
        if (!written && !m_model.LastEditError().isEmpty()) {
            // Nothing was written: say why beside the cell, without a dialog in the way.
            QToolTip::showText(m_grid->viewport()->mapToGlobal(m_grid->visualRect(
                                   m_grid->currentIndex()).bottomLeft()),
                               m_model.LastEditError(), m_grid);
        }
        return written;
    };
    source.changes = &m_model.Changes();
    m_grid = new CDebugGrid(std::move(source), QStringLiteral("watchGrid"), this);
    // Three equal columns across the window.
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &CWatchWindow::ShowContextMenu);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}

void CWatchWindow::DeleteCurrentWatch()
{
    const int row = m_grid->CurrentModelRow();
    // Row 0 is not removed from here, nor is a negative row.
    if (row > 0) {
        m_model.RemoveWatch(row);
    }
}

void CWatchWindow::ShowContextMenu(const QPoint& position)
{
    // The position is in viewport coordinates, which suits indexAt() and is why the viewport maps
    // it to the screen below. A click outside the cells leaves the current row as it was.
    const QModelIndex at = m_grid->indexAt(position);
    if (at.isValid()) {
        m_grid->setCurrentIndex(at);
    }
    QMenu menu(this);
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("watchDelete"));
    connect(remove, &QAction::triggered, this, [this] {
        if (m_deleteCommand) {
            m_deleteCommand();
        } else {
            DeleteCurrentWatch();
        }
    });
    // exec() returns only when the menu has closed, so the menu can live on the stack.
    menu.exec(m_grid->viewport()->mapToGlobal(position));
}
