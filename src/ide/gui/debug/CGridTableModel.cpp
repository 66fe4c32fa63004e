/*
 * Adapts a GridSource to Qt's model interface, shifting rows by one because source row 0 supplies
 * the header. Cell texts and colours are fetched from the source on each request; only the row
 * count is cached. Views therefore see a new count only between the begin and end calls of
 * SourceChanged, which runs on the source's notifications and after each edit passed to the
 * source. The notifier must outlive this object, since the destructor unsubscribes from it.
 */
#include "ide/gui/debug/CGridTableModel.h"

#include "debuginfo/CChangeNotifier.h"

#include <algorithm>

CGridTableModel::CGridTableModel(GridSource source, QObject* parent)
    : QAbstractTableModel(parent),
      m_source(std::move(source))
{
    // Five source rows give four table rows; a source with no rows at all gives 0, not -1.
    m_rows = std::max(m_source.rowCount() - 1, 0);
    if (m_source.changes != nullptr) {
        m_subscription = m_source.changes->Subscribe([this] { SourceChanged(); });
    }
}

CGridTableModel::~CGridTableModel()
{
    if (m_source.changes != nullptr) {
        m_source.changes->Unsubscribe(m_subscription);
    }
}

int CGridTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int CGridTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source.columns;
}

QVariant CGridTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    // Table row 0 reads source row 1.
    const int row = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
    // The editor starts with the same text as the cell shows.
    case Qt::EditRole:
        return m_source.cell(row, index.column());
    case Qt::BackgroundRole:
        if (m_source.background) {
            // fromRgb ignores the alpha byte, so a plain 0xRRGGBB value gives an opaque colour.
            return QColor::fromRgb(static_cast<QRgb>(m_source.background(row)));
        }
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant CGridTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // The header texts keep the escaped ampersand of menu texts ("Value(Hex && Binary)"); a
    // header shows its text as it stands.
    return m_source.cell(0, section).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

Qt::ItemFlags CGridTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // A cell is editable only when the source has both callbacks and allows this very cell.
    if (index.isValid() && m_source.editable && m_source.edit &&
        m_source.editable(index.row() + 1, index.column())) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool CGridTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_source.edit) {
        return false;
    }
    const bool changed = m_source.edit(index.row() + 1, index.column(), value.toString());
    // The model may have refused or rewritten the text: show what it holds.
    SourceChanged();
    return changed;
}

void CGridTableModel::SourceChanged()
{
    const int rows = std::max(m_source.rowCount() - 1, 0);
    // Rows are added or dropped at the end, wherever the source changed; the repaint below
    // corrects the contents. Going from 4 to 6 rows inserts 4 to 5, and going back removes 4 to 5.
    // m_rows must change between the begin and end calls, as Qt requires.
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
    emit headerDataChanged(Qt::Horizontal, 0, m_source.columns - 1);
    // An empty table has no valid corner indexes to report.
    if (m_rows > 0) {
        emit dataChanged(index(0, 0), index(m_rows - 1, m_source.columns - 1));
    }
}
