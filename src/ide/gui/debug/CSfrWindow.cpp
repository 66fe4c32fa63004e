#include "ide/gui/debug/CSfrWindow.h"

#include "debug/CDebugViews.h"
#include "ide/gui/debug/CDebugGrid.h"
#include "ide/gui/debug/CGridTableModel.h"
#include "seam/IUserInterface.h"

#include <QHeaderView>
#include <QVBoxLayout>

CSfrWindow::CSfrWindow(CDebugViews& views, IUserInterface& ui, QWidget* parent)
    : CDebugWindow(views, IDebugViews::Sfr, parent),
      m_model(views.Registers().Sfr()),
      m_ui(ui)
{
    setObjectName(QStringLiteral("sfrWindow"));
    GridSource source;
    source.rowCount = [this] { return m_model.RowCount(); };
    source.cell = [this](int row, int column) { return m_model.Cell(row, column); };
    source.editable = [this](int row, int column) {
        return column != CSfrModel::ColumnName && m_model.IsEditable(row, column);
    };
    source.edit = [this](int row, int column, const QString& text) {
        QString refusal;
        if (m_model.EnterValue(row, column, text, &refusal)) {
            return true;
        }
        if (!refusal.isEmpty()) {
            // After the cell editor has closed: a box shown while it commits would take its focus
            // and commit it again.
            QMetaObject::invokeMethod(
                this, [this, refusal] { m_ui.MessageBox(refusal); }, Qt::QueuedConnection);
        }
        return false;
    };
    source.background = [](int) { return CSfrModel::kBackground; };
    source.changes = &m_model.Changes();
    m_grid = new CDebugGrid(std::move(source), QStringLiteral("sfrGrid"), this);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(CSfrModel::ColumnName, 90);
    m_grid->setColumnWidth(CSfrModel::ColumnHexBinary, 150);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}
