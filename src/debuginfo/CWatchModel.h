#pragma once

#include "debuginfo/CChangeNotifier.h"
#include "debuginfo/ValueType.h"
#include "debuginfo/WatchEvaluation.h"
#include "link/ITargetViews.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

class CProjectFile;
class CSymbolLookup;
class ICommandQueue;
class IFrameSink;
struct SymbolInfo;

// One watched expression and what was last learnt of it.
struct WatchItem {
    enum Kind {
        kUnknown = 0x00,
        kPlain = 0x51,     // read by "Display"
        kPointer = 0x28,   // read by "Display"
        kStruct = 0x25,    // its address is shown
        kArray = 0x22,     // its address is shown
        kComputed = 0x50,  // member or element evaluation
    };
    QString expression;
    int kind = kUnknown;
    int address = 0;   // of structures, arrays and locals
    QString rawValue;  // the "Display" payload, or the computed value ("%4.4x")
    int subKind = 0;   // of computed values: 0x00, 0x22, 0x25 or 0x28
    // New style: the place and C type the expression names; the raw value then holds its bytes
    // as read (digit pairs, lowest address first).
    bool typed = false;
    TypedPlace place;

    bool operator==(const WatchItem&) const = default;
};

// The watch window without its widget: the watched expressions of the project, how each is read
// from the target, and a grid of cell texts (row 0 the header, row n the item at position n - 1;
// columns Name, hexadecimal and binary value, decimal value) with the edit operations of its
// cells. Reads are named commands queued on the sequencer's queue; member and element values are
// computed by CWatchEvaluation; the cells are rewritten when a stop's refresh ends.
//
// The watch list is kept in the project's workspace file, so that the watches outlive the
// session: at each stop the debugger calls AddProjectWatches.
//
// Threads: user-interface thread, every operation (the sequencer hands its calls over).
class CWatchModel : public IWatchEvaluator {
public:
    enum Column { ColumnName = 0, ColumnHex = 1, ColumnDecimal = 2, ColumnCount = 3 };
    static constexpr int kInitialRowCount = 256;
    static inline const std::array<QString, ColumnCount> kHeaders = {
        QStringLiteral("Name"), QStringLiteral("Value(Hex && Binary)"),
        QStringLiteral("Value(Dec)")};

    CWatchModel(const CSymbolLookup& symbols, CProjectFile& project, ICommandQueue& queue,
                IFrameSink& sink);

    // Whether a debug session is active (cells are edited only then); false until set.
    void SetSessionActive(std::function<bool()> active) { m_sessionActive = std::move(active); }
    // Notified after the cells changed (the widget repaints).
    CChangeNotifier& Changes() { return m_changes; }

    // ---- the grid ----
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    QString Cell(int row, int column) const;
    // Name cells below the header always; value cells of rows the refresh has filled.
    bool IsEditable(int row, int column) const;
    // A Name cell typed into: removes the row's old watch, adds the new one at the end of the
    // list. False (nothing changed) outside a session, for an empty or unchanged text.
    bool EditName(int row, const QString& text);
    // A value cell typed into: writes the value and reads it back. In the New style the text is
    // read by the value's type (the hexadecimal column takes hexadecimal digits, the decimal one
    // decimal) and a text that does not parse or fit writes nothing: false, with the reason in
    // LastEditError(). Other styles send "SetValue,name,TEXT" for plain variables. False (nothing
    // queued) outside a session.
    bool EditValue(int row, int column, const QString& text);
    const QString& LastEditError() const { return m_lastEditError; }

    // ---- the watches ----
    const std::vector<WatchItem>& Items() const { return m_items; }
    // Adds the expression (once) to the items and the project's watch list, and queues its read.
    // With userFlag 1 the refresh's end is queued too and the sequencer started.
    void AddWatch(const QString& expression, int userFlag);
    // Removes the item of grid row `row` and its entry in the watch list; the rows below move up.
    void RemoveWatch(int row);
    // Add watch with user flag 0 for every expression of the project's watch list (the reads of
    // a stop's refresh).
    void AddProjectWatches();
    // The value the hexadecimal column shows for the expression, as the macro checks compare it;
    // -1 when no item has the expression or it shows no value ("??", or nothing read yet).
    long long ValueOfWatch(const QString& expression) const;
    // Whether the watch shows the value a macro check names: a decimal text against the typed
    // value (floats as floats), a "0x" text against the bytes' pattern. False when the watch has no
    // value.
    bool WatchEquals(const QString& expression, const QString& expected) const;
    // The value the row shows, as a failed check names it: "<decimal> (0x<HEX>)", or the
    // decimal column alone ("struct", "pointer", "??") when it has no number.
    QString ShownValue(const QString& expression) const;
    // The item of an expression, null when none.
    const WatchItem* ItemOf(const QString& expression) const;
    // Empties every cell below the header and the item list.
    void Clear();
    // Rewrites the rows of all items.
    void RefreshDisplay();

    // ---- IWatchEvaluator ----
    void StoreValue(const QString& expression, const QString& payload) override;
    Pass StartEvaluation(Kind kind, const QString& expression) override;
    Pass ContinueEvaluation(Kind kind) override;
    void ResumeWithReply(Kind kind, const QString& reply) override;
    void FinishRefresh() override;

private:
    struct Row {
        std::array<QString, ColumnCount> cells;
        bool valuesEditable = false;
    };

    int IndexOf(const QString& expression) const;
    void SetItemCdb(WatchItem& item);
    void WriteTypedRow(Row& target, const WatchItem& item) const;
    bool EditTypedValue(int row, int column, const WatchItem& item, const QString& text);
    void SetItemKeil(WatchItem& item, const SymbolInfo& symbol);
    void SetItemStabs(WatchItem& item, const SymbolInfo& symbol);
    // The "WatchPointer"/"WatchArray" rule of names the lookup does not find; false when the
    // expression is neither form.
    bool QueueEvaluation(const QString& expression);
    void QueueDisplay(const QString& expression);
    Pass Finish(const CWatchEvaluation::Result& result);
    void WriteRow(int row, const WatchItem& item);
    void EnsureRows(int count);
    bool EditingAllowed() const;
    void Changed();

    const CSymbolLookup& m_symbols;
    CProjectFile& m_project;
    ICommandQueue& m_queue;
    CWatchEvaluation m_evaluation;
    std::function<bool()> m_sessionActive;
    CChangeNotifier m_changes;
    std::vector<WatchItem> m_items;
    std::vector<Row> m_rows;
    QString m_lastEditError;
};
