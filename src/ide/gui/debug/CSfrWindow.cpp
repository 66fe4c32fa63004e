/*
 * Connects the SFR model to a CDebugGrid through a GridSource, a set of callbacks for size, cells,
 * editing and background, together with the model's change notifier. The window keeps no register
 * values of its own.
 */
#include "ide/gui/debug/CSfrWindow.h"

#include "debug/CDebugViews.h"
#include "ide/gui/debug/CDebugGrid.h"
#include "ide/gui/debug/CGridTableModel.h"

#include <QHeaderView>
#include <QVBoxLayout>

CSfrWindow::CSfrWindow(CDebugViews& views, QWidget* parent)
    : CDebugWindow(views, IDebugViews::Sfr, parent),
      m_model(views.Registers().Sfr())
{
    setObjectName(QStringLiteral("sfrWindow"));
    GridSource source;
    source.rowCount = [this] { return m_model.RowCount(); };
    source.cell = [this](int row, int column) { return m_model.Cell(row, column); };
    source.editable = [this](int row, int column) {
        // The name column is refused before the model is asked.
        return column != CSfrModel::ColumnName && m_model.IsEditable(row, column);
    };
    source.edit = [this](int row, int column, const QString& text) {
        return m_model.EditCell(row, column, text);
    };
    source.background = [](int) { return CSfrModel::kBackground; };
    source.changes = &m_model.Changes();
    // The source is moved into the grid, so every callback has to be set before this line.
    m_grid = new CDebugGrid(std::move(source), QStringLiteral("sfrGrid"), this);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(CSfrModel::ColumnName, 90);
    m_grid->setColumnWidth(CSfrModel::ColumnHexBinary, 150);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}
