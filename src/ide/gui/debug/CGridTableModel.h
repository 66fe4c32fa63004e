#pragma once

#include <QAbstractTableModel>
#include <QColor>

#include <functional>

class CChangeNotifier;

// What a debug window's grid shows, read from its GUI-free model when asked: row 0 of the
// model is the header, model row r is table row r - 1. The table holds no cell of its own.
struct GridSource {
    int columns = 3;
    std::function<int()> rowCount;  // with the header row
    std::function<QString(int row, int column)> cell;
    std::function<bool(int row, int column)> editable;
    // The user's edit of an editable cell; false when the model refused it.
    std::function<bool(int row, int column, const QString& text)> edit;
    // 0xRRGGBB of a row; none: the style's.
    std::function<std::uint32_t(int row)> background;
    CChangeNotifier* changes = nullptr;
};

// A Qt table model over a GridSource, repainting when the source's notifier fires.
// User-interface thread.
class CGridTableModel : public QAbstractTableModel {
public:
    explicit CGridTableModel(GridSource source, QObject* parent = nullptr);
    ~CGridTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Takes the source's row count and repaints every cell.
    void SourceChanged();

private:
    GridSource m_source;
    int m_rows = 0;
    int m_subscription = 0;
};
