#include "ide/gui/debug/CDisassemblyWindow.h"

#include "debug/CDebugViews.h"
#include "debuginfo/CDisassemblyModel.h"
#include "ide/gui/debug/CDebugGrid.h"
#include "ide/gui/debug/CGridTableModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

CDisassemblyWindow::CDisassemblyWindow(CDebugViews& views, CDisassemblyModel& model,
                                       QWidget* parent)
    : CDebugWindow(views, IDebugViews::Disassembly, parent),
      m_model(model)
{
    setObjectName(QStringLiteral("disassemblyWindow"));
    GridSource source;
    source.rowCount = [this] { return m_model.RowCount(); };
    source.cell = [this](int row, int column) { return m_model.Cell(row, column); };
    source.background = [this](int row) { return m_model.Background(row); };
    source.changes = &m_model.Changes();
    m_grid = new CDebugGrid(std::move(source), QStringLiteral("disassemblyGrid"), this);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // After the table model has repainted: put the model's top entry at the top.
    m_subscription = m_model.Changes().Subscribe([this] { ScrollToModel(); });
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CDisassemblyWindow::Scrolled);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}

CDisassemblyWindow::~CDisassemblyWindow()
{
    m_model.Changes().Unsubscribe(m_subscription);
}

// Near the end of the table the grid cannot put the top entry at the top: the rows above it
// that come into view are filled as a scroll would fill them.
void CDisassemblyWindow::ScrollToModel()
{
    const bool nested = m_scrollingToModel;
    m_scrollingToModel = true;
    m_grid->ScrollRowToTop(m_model.TopEntry());
    const int top = m_grid->verticalScrollBar()->value();
    if (!nested && top != m_model.TopEntry() && m_views.SessionActive()) {
        m_model.FillOnScroll(top + 1, m_grid->RowsInView());
    }
    m_scrollingToModel = nested;
    m_grid->viewport()->update();
}

void CDisassemblyWindow::Scrolled(int value)
{
    if (m_scrollingToModel || !m_views.SessionActive()) {
        return;
    }
    m_scrollingToModel = true;  // the fill's own notification must not scroll again
    m_model.FillOnScroll(value + 1, m_grid->RowsInView());
    m_scrollingToModel = false;
}

// The refresh centres the program counter in the rows in view (the header counted, as the
// refresh expects); the address and offset columns take 100 pixels each.
void CDisassemblyWindow::resizeEvent(QResizeEvent* event)
{
    CDebugWindow::resizeEvent(event);
    m_views.SetDisassemblyRows(m_grid->RowsInView() + 1);
    const int width = m_grid->viewport()->width();
    if (width > 230) {
        m_grid->setColumnWidth(0, 100);
        m_grid->setColumnWidth(1, 100);
    }
}
