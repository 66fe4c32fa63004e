/*
 * Turns watched expressions into queued target reads and the replies into grid text. AddWatch
 * classifies an expression by the active compiler style and queues its read. The reply comes back
 * through StoreValue, or through the evaluation passes that end in Finish, and changes only the
 * item. The cells follow when FinishRefresh calls RefreshDisplay, so between the two the grid
 * still shows the earlier texts. Items and rows must stay aligned, item i in row i + 1, which is
 * why adding, removing and clearing handle both.
 */
#include "debuginfo/CWatchModel.h"

#include "debuginfo/CCdbReader.h"
#include "debuginfo/CSymbolLookup.h"
#include "debuginfo/WatchText.h"
#include "host/NumberText.h"
#include "link/ICommandQueue.h"
#include "link/NamedCommand.h"
#include "settings/CompilerStyle.h"
#include "workspace/CProjectFile.h"

#include <bit>

namespace {

// Must not begin with "0x": ValueOfWatch and ShownValue take that prefix as the sign that a cell
// holds a number.
const QString kUnknownText = QStringLiteral("??");

// Also true for mixed forms such as "list[2].next", so callers that tell members from elements
// must test this first.
bool IsMemberExpression(const QString& expression)
{
    return expression.contains(u"->") || expression.contains(u'.');
}

// Tests only that both brackets occur, not their order or what stands between them.
bool IsElementExpression(const QString& expression)
{
    return expression.contains(u'[') && expression.contains(u']');
}

}  // namespace

// The grid starts with blank rows whose values are read-only; only the header row gets text here.
CWatchModel::CWatchModel(const CSymbolLookup& symbols, CProjectFile& project, ICommandQueue& queue,
                         IFrameSink& sink)
    : m_symbols(symbols),
      m_project(project),
      m_queue(queue),
      m_evaluation(symbols, queue, sink),
      m_rows(kInitialRowCount)
{
    for (int column = 0; column < ColumnCount; ++column) {
        m_rows[0].cells[static_cast<size_t>(column)] = kHeaders[static_cast<size_t>(column)];
    }
}

// ---- the grid ----

QString CWatchModel::Cell(int row, int column) const
{
    // Out-of-range positions read as empty text, so callers can pass a computed row without
    // checking it first.
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount) {
        return QString();
    }
    return m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
}

bool CWatchModel::IsEditable(int row, int column) const
{
    // Row 0 is the header and is refused along with positions outside the grid.
    if (row < 1 || row >= RowCount() || column < 0 || column >= ColumnCount) {
        return false;
    }
    // WriteRow sets valuesEditable, so a name just typed has no editable value until the next
    // refresh.
    return column == ColumnName || m_rows[static_cast<size_t>(row)].valuesEditable;
}

// Handles two cases: replacing a name removes the old watch first, while typing into an empty cell
// first checks for a duplicate. Both end in AddWatch, which queues the read and starts the queue.
bool CWatchModel::EditName(int row, const QString& text)
{
    if (!EditingAllowed() || !IsEditable(row, ColumnName) || text.isEmpty()) {
        return false;
    }
    QString& cell = m_rows[static_cast<size_t>(row)].cells[ColumnName];
    // A copy, because the cell is overwritten below and RemoveWatch erases the row that the
    // reference points into.
    const QString previous = cell;
    if (previous == text) {
        return false;
    }
    cell = text;  // as the grid leaves it after the edit
    if (!previous.isEmpty()) {
        RemoveWatch(row);
    } else {
        // A name already shown in another row adds no second watch; the typed cell is blanked
        // again. The result is still true because the grid was touched.
        for (int other = 1; other < RowCount(); ++other) {
            if (other != row && Cell(other, ColumnName) == text) {
                m_rows[static_cast<size_t>(row)].cells[ColumnName].clear();
                Changed();
                return true;
            }
        }
    }
    AddWatch(text, 1);
    // A name typed below the end of the list: the watch went to the end, the typed cell stays
    // empty.
    if (row > 1 && Cell(row - 1, ColumnName).isEmpty()) {
        // With one watch in row 1 and a name typed in row 3, the new item is position 1 and
        // belongs to row 2. Row 2 is still blank here, so row 3 is cleared, and the refresh writes
        // the name into row 2.
        m_rows[static_cast<size_t>(row)].cells[ColumnName].clear();
    }
    Changed();
    return true;
}

// The New style writes through the item's typed place; other styles send a text command and accept
// plain names only. In both, the write is queued before AddWatch queues the read, so the value
// read back is the one after the write.
bool CWatchModel::EditValue(int row, int column, const QString& text)
{
    if (!EditingAllowed() || column == ColumnName || !IsEditable(row, column)) {
        return false;
    }
    const QString name = Cell(row, ColumnName);
    // Cleared before the style is chosen, so a reason left from an earlier edit cannot be taken
    // for this one's.
    m_lastEditError.clear();
    const WatchItem* item = ItemOf(name);
    if (m_symbols.CompilerStyle() == kStyleNew) {
        if (item == nullptr || !item->typed) {
            m_lastEditError = QStringLiteral("%1 has no value that can be written").arg(name);
            return false;
        }
        return EditTypedValue(row, column, *item, text);
    }
    if (name.isEmpty() || IsMemberExpression(name) || IsElementExpression(name)) {
        return false;
    }
    const QString value = text.toUpper();
    // Shows the typed text until the refresh replaces it with what was read back.
    m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)] = value;
    m_queue.QueueCommand(QStringLiteral("SetValue,") + name + u',' + value);
    AddWatch(name, 1);
    Changed();
    return true;
}

// Builds the whole command before changing anything, so a rejected text leaves the queue and the
// cell as they were. The column decides whether the text is taken as hexadecimal.
bool CWatchModel::EditTypedValue(int row, int column, const WatchItem& item, const QString& text)
{
    const auto command = m_symbols.WriteCommand(item.place, text, column == ColumnHex,
                                                TypedValue::BytesOfHex(item.rawValue),
                                                &m_lastEditError);
    if (!command) {
        m_lastEditError = item.expression + QStringLiteral(": ") + m_lastEditError;
        return false;
    }
    // item refers into m_items, which AddWatch updates, so the name is copied out before the call.
    const QString expression = item.expression;
    m_queue.QueueCommand(*command);
    m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)] = text;
    AddWatch(expression, 1);
    Changed();
    return true;
}

// ---- the watches ----

void CWatchModel::AddWatch(const QString& expression, int userFlag)
{
    int index = IndexOf(expression);
    if (index < 0) {
        m_project.AddWatchExpression(expression);
        WatchItem added;
        added.expression = expression;
        m_items.push_back(added);
        index = static_cast<int>(m_items.size()) - 1;
        // Item index sits in row index + 1, which takes index + 2 rows with the header: index 255
        // needs 257 rows, one more than the initial grid has.
        EnsureRows(index + 2);
    }
    // The reference is taken only after the push_back above, which may move the items.
    WatchItem& item = m_items[static_cast<size_t>(index)];
    const SymbolInfo symbol = m_symbols.LookUp(expression);
    switch (m_symbols.CompilerStyle()) {
    case kStyleNew:
        SetItemCdb(item);
        break;
    case kStyleKeil:
        SetItemKeil(item, symbol);
        break;
    default:
        SetItemStabs(item, symbol);
        break;
    }
    // The end marker is queued after the read so that the refresh sees its result. With flag 0
    // neither happens, and the caller has to finish the batch and start the queue.
    if (userFlag == 1) {
        m_queue.QueueCommand(CommandName::kProcessingEnding.toString());
        m_queue.DispatchNext();
    }
}

// A name resolves to its typed place at once; a path through members, elements and pointers is
// evaluated by the sequencer's passes (its reads depend on one another).
void CWatchModel::SetItemCdb(WatchItem& item)
{
    const QString& name = item.expression;
    const auto place = m_symbols.ResolveCdb(name);
    // No direct place: a member or element path is left to the evaluation passes, and Finish fills
    // the item later. Only a name of neither form is marked unknown here.
    if (!place) {
        // An evaluation that fails leaves what the item showed before.
        if (!QueueEvaluation(name)) {
            item.typed = false;
            item.kind = WatchItem::kUnknown;
        }
        return;
    }
    item.typed = true;
    item.place = *place;
    item.address = static_cast<int>(place->address);
    switch (place->type.kind) {
    // Structures and arrays queue no read, since their rows show just the address, which is
    // already known.
    case ValueType::Kind::Struct:
        item.kind = WatchItem::kStruct;
        break;
    case ValueType::Kind::Array:
        item.kind = WatchItem::kArray;
        break;
    case ValueType::Kind::Function:
    case ValueType::Kind::Void:
        item.kind = WatchItem::kUnknown;
        break;
    default:
        item.kind = place->type.kind == ValueType::Kind::Pointer ? WatchItem::kPointer
                                                                 : WatchItem::kPlain;
        // Only single values are read; the payload reaches the item through StoreValue.
        QueueDisplay(name);
        break;
    }
}

// The OMF-51 reader's lookup gives arrays, structures and pointers their kinds itself.
void CWatchModel::SetItemKeil(WatchItem& item, const SymbolInfo& symbol)
{
    if (!symbol.Found()) {
        // When an evaluation is queued, the kind stays as it was until Finish sets kComputed.
        if (!QueueEvaluation(item.expression)) {
            item.kind = WatchItem::kUnknown;
        }
        return;
    }
    if (symbol.kind == SymbolInfo::kArray || symbol.kind == SymbolInfo::kStruct) {
        // The symbol's kind is stored unconverted, so SymbolInfo and WatchItem must use the same
        // numbers for arrays and structures, or WriteRow would pick the wrong branch.
        item.kind = symbol.kind;
        item.address = symbol.address;
        return;
    }
    item.kind = symbol.kind == SymbolInfo::kPointer ? WatchItem::kPointer : WatchItem::kPlain;
    QueueDisplay(item.expression);
}

// The stabs lookup gives plain values only.
void CWatchModel::SetItemStabs(WatchItem& item, const SymbolInfo& symbol)
{
    if (!symbol.Found()) {
        item.kind = WatchItem::kUnknown;
        return;
    }
    item.kind = WatchItem::kPlain;
    QueueDisplay(item.expression);
}

// The member test comes first, so "list[2].next" is queued as "WatchPointer list[2].next" and only
// a pure element such as "list[2]" becomes "WatchArray".
bool CWatchModel::QueueEvaluation(const QString& expression)
{
    if (IsMemberExpression(expression)) {
        m_queue.QueueCommand(QStringLiteral("WatchPointer ") + expression);
        return true;
    }
    if (IsElementExpression(expression)) {
        m_queue.QueueCommand(QStringLiteral("WatchArray ") + expression);
        return true;
    }
    return false;
}

void CWatchModel::QueueDisplay(const QString& expression)
{
    m_queue.QueueCommand(QStringLiteral("Display ") + expression);
}

void CWatchModel::RemoveWatch(int row)
{
    // The header gives -1 and a blank row below the list gives a position past the end; both are
    // ignored.
    const int position = row - 1;
    if (position < 0 || position >= static_cast<int>(m_items.size())) {
        return;
    }
    // Copied before the erase, because the project's list still needs the name afterwards.
    const QString expression = m_items[static_cast<size_t>(position)].expression;
    m_items.erase(m_items.begin() + position);
    m_project.RemoveWatchExpression(expression);
    // Erasing the same place in both vectors keeps items and rows aligned, and the blank row added
    // at the end keeps the row count constant.
    m_rows.erase(m_rows.begin() + row);
    m_rows.emplace_back();  // the last row: empty, its values read-only
    Changed();
}

void CWatchModel::AddProjectWatches()
{
    // Entries count from 1. The count is taken once, so names AddWatch passes back to the project
    // during the loop do not lengthen it.
    const int count = m_project.WatchCount();
    for (int i = 1; i <= count; ++i) {
        const QString expression = m_project.WatchAt(i);
        if (!expression.isEmpty()) {
            AddWatch(expression, 0);
        }
    }
}

// The pointer goes into m_items and holds only until an item is added or removed.
const WatchItem* CWatchModel::ItemOf(const QString& expression) const
{
    const int index = IndexOf(expression);
    return index < 0 ? nullptr : &m_items[static_cast<size_t>(index)];
}

// Typed items are decoded from their raw bytes, so a stored reply counts at once. Untyped ones are
// parsed from the cell and change only when the row is rewritten.
long long CWatchModel::ValueOfWatch(const QString& expression) const
{
    const WatchItem* item = ItemOf(expression);
    if (item != nullptr && item->typed) {
        const QByteArray bytes = TypedValue::BytesOfHex(item->rawValue);
        if (item->place.type.kind == ValueType::Kind::Pointer) {
            const auto target = TypedValue::PointerTarget(item->place.type, bytes);
            return target ? static_cast<long long>(target->address) : -1;
        }
        if (!item->place.type.IsScalar()) {
            // Structures and arrays compare by their address, the number their row shows.
            return item->address;
        }
        return TypedValue::Integer(item->place.type, bytes, false).value_or(-1);
    }
    const int index = IndexOf(expression);
    const QString cell = index < 0 ? QString() : Cell(index + 1, ColumnHex);
    // A watch with no value ("??" for an unknown symbol, or nothing read yet) must not pass a
    // macro's check for 0.
    if (!cell.startsWith(u"0x")) {
        return -1;
    }
    return WatchText::ValueOfCell(cell);
}

QString CWatchModel::ShownValue(const QString& expression) const
{
    const int index = IndexOf(expression);
    if (index < 0) {
        return kUnknownText;
    }
    const QString hex = Cell(index + 1, ColumnHex);
    const QString decimal = Cell(index + 1, ColumnDecimal);
    // Without a plain number in the hexadecimal cell, the decimal column is the only usable text.
    if (!hex.startsWith(u"0x") || hex.contains(u"[]")) {
        return decimal.isEmpty() ? kUnknownText : decimal;
    }
    // Takes the first word without its prefix: "0x00ff" followed by binary digits, beside "255",
    // gives "255 (0x00FF)". A pointer keeps its whole cell, since its decimal column is just a
    // word.
    const QString digits = hex.section(u' ', 0, 0).mid(2).toUpper();
    return decimal == u"pointer" ? hex : decimal + QStringLiteral(" (0x") + digits + u')';
}

bool CWatchModel::WatchEquals(const QString& expression, const QString& expected) const
{
    const WatchItem* item = ItemOf(expression);
    const QString text = expected.trimmed();
    const bool hex = text.startsWith(u"0x", Qt::CaseInsensitive);
    if (item == nullptr || !item->typed || !item->place.type.IsScalar()) {
        const long long value = ValueOfWatch(expression);
        // The test for 0 or more keeps the -1 of a watch without a value from matching an expected
        // "-1".
        return value >= 0 && value == (hex ? static_cast<long long>(NumberText::ParseHex(text))
                                           : static_cast<long long>(text.toLongLong()));
    }
    const ValueType& type = item->place.type;
    const QByteArray bytes = TypedValue::BytesOfHex(item->rawValue);
    // A value not read yet, or read short, matches nothing.
    if (bytes.size() < type.size) {
        return false;
    }
    if (hex) {
        bool ok = false;
        const qulonglong wanted = text.mid(2).toULongLong(&ok, 16);
        // Compares bits, not the signed value: a one-byte -1 matches "0xFF" here and "-1" in the
        // decimal branch below.
        return ok && wanted == TypedValue::Pattern(type, bytes, false);
    }
    if (type.kind == ValueType::Kind::Float) {
        bool ok = false;
        // Parsed as float, because "0.1" parsed as a double would differ from the same number
        // stored in four bytes. The comparison is exact, without tolerance.
        const float wanted = text.toFloat(&ok);
        return ok && wanted == std::bit_cast<float>(TypedValue::Pattern(type, bytes, false));
    }
    bool ok = false;
    const long long wanted = text.toLongLong(&ok);
    if (type.kind == ValueType::Kind::Pointer) {
        const auto target = TypedValue::PointerTarget(type, bytes);
        // Only the target's address is compared; its memory area plays no part.
        return ok && target && wanted == static_cast<long long>(target->address);
    }
    const auto value = TypedValue::Integer(type, bytes, false);
    return ok && value && *value == wanted;
}

// The project's own list is left alone, so AddProjectWatches can bring the watches back.
void CWatchModel::Clear()
{
    m_items.clear();
    m_evaluation.Reset();
    // Shrinking to the header first makes the second resize create blank, read-only rows; it also
    // drops rows added beyond the initial count.
    m_rows.resize(1);
    m_rows.resize(kInitialRowCount);
    Changed();
}

// Touches only rows that have an item and notifies once at the end rather than per row.
void CWatchModel::RefreshDisplay()
{
    EnsureRows(static_cast<int>(m_items.size()) + 1);
    for (size_t i = 0; i < m_items.size(); ++i) {
        WriteRow(static_cast<int>(i) + 1, m_items[i]);
    }
    Changed();
}

void CWatchModel::WriteRow(int row, const WatchItem& item)
{
    Row& target = m_rows[static_cast<size_t>(row)];
    target.cells[ColumnName] = item.expression;
    target.valuesEditable = true;
    if (item.typed) {
        WriteTypedRow(target, item);
        return;
    }
    QString hex = kUnknownText;
    QString decimal = kUnknownText;
    switch (item.kind) {
    case WatchItem::kArray:
        hex = WatchText::StartAddress(item.address);
        decimal = QStringLiteral("array");
        break;
    case WatchItem::kStruct:
        hex = WatchText::StartAddress(item.address);
        decimal = QStringLiteral("struct");
        break;
    case WatchItem::kComputed: {
        const std::uint32_t value = NumberText::ParseHex(item.rawValue);
        hex = WatchText::HexAndBinary(value);
        // The raw value of a computed item is already a number, so subKind only chooses the word
        // beside it, or the decimal text.
        decimal = item.subKind == WatchItem::kPointer  ? QStringLiteral("pointer")
                  : item.subKind == WatchItem::kStruct ? QStringLiteral("struct")
                                                       : WatchText::Decimal(value);
        break;
    }
    case WatchItem::kPlain:
    case WatchItem::kPointer: {
        const auto ordered = WatchText::ValueOrder(
            QStringView(item.rawValue).left(WatchText::kMaxRawValue),
            m_symbols.LookUp(item.expression).size, m_symbols.CompilerStyle() == kStyleKeil);
        if (ordered) {
            const std::uint32_t value = NumberText::ParseHex(*ordered);
            hex = WatchText::HexAndBinary(value);
            decimal = item.kind == WatchItem::kPointer ? QStringLiteral("pointer")
                                                       : WatchText::Decimal(value);
        }
        break;
    }
    default:
        break;
    }
    target.cells[ColumnHex] = hex;
    target.cells[ColumnDecimal] = decimal;
}

// Struct and array rows show their address with the area; single values their pattern in
// hexadecimal and their value as C prints it; pointers their target's address and area.
void CWatchModel::WriteTypedRow(Row& target, const WatchItem& item) const
{
    const ValueType& type = item.place.type;
    const QString area = AreaName(item.place.area);
    QString hex = kUnknownText;
    QString decimal = kUnknownText;
    // Needs no bytes, so these rows are complete before anything has been read.
    if (type.kind == ValueType::Kind::Struct || type.kind == ValueType::Kind::Array) {
        hex = WatchText::StartAddress(static_cast<int>(item.place.address)) + u' ' + area;
        decimal = type.kind == ValueType::Kind::Struct ? QStringLiteral("struct")
                                                       : QStringLiteral("array");
    } else if (item.kind != WatchItem::kUnknown) {
        const QByteArray bytes =
            TypedValue::BytesOfHex(QStringView(item.rawValue).left(WatchText::kMaxRawValue));
        const QString value = TypedValue::Decimal(type, bytes, false);
        if (!value.isEmpty() && type.kind == ValueType::Kind::Pointer) {
            // The value's text is the address, a space and the area; "0x0123 name" becomes "0x0123
            // (name)".
            hex = value.section(u' ', 0, 0) + QStringLiteral(" (") + value.section(u' ', 1) + u')';
            decimal = QStringLiteral("pointer");
        } else if (!value.isEmpty()) {
            const bool bit = type.kind == ValueType::Kind::Bit;
            // A bit shows its integer value instead of its bytes' pattern. Dereferencing the
            // result relies on the non-empty decimal text just tested for the same bytes.
            hex = WatchText::HexAndBinary(
                bit ? static_cast<std::uint32_t>(*TypedValue::Integer(type, bytes, false))
                    : TypedValue::Pattern(type, bytes, false));
            decimal = value;
        }
    }
    target.cells[ColumnHex] = hex;
    target.cells[ColumnDecimal] = decimal;
}

// ---- IWatchEvaluator ----

void CWatchModel::StoreValue(const QString& expression, const QString& payload)
{
    const int index = IndexOf(expression);
    // A reply for a watch removed in the meantime finds no item and is dropped.
    if (index >= 0) {
        m_items[static_cast<size_t>(index)].rawValue = payload;
    }
}

IWatchEvaluator::Pass CWatchModel::StartEvaluation(Kind kind, const QString& expression)
{
    return Finish(m_evaluation.Start(kind, expression));
}

IWatchEvaluator::Pass CWatchModel::ContinueEvaluation(Kind kind)
{
    return Finish(m_evaluation.Continue(kind));
}

// The pass result is not returned, but Finish still stores the value if this reply completed the
// evaluation.
void CWatchModel::ResumeWithReply(Kind kind, const QString& reply)
{
    Finish(m_evaluation.Resume(kind, reply));
}

void CWatchModel::FinishRefresh()
{
    RefreshDisplay();
}

// Common end of the three evaluation calls: only Done changes the item, and other passes go back
// to the caller untouched. The item is found by name because its position may have changed between
// passes.
IWatchEvaluator::Pass CWatchModel::Finish(const CWatchEvaluation::Result& result)
{
    if (result.pass == Pass::Done) {
        const int index = IndexOf(m_evaluation.Expression());
        if (index >= 0) {
            WatchItem& item = m_items[static_cast<size_t>(index)];
            item.kind = WatchItem::kComputed;
            item.subKind = result.subKind;
            item.typed = result.typed;
            if (result.typed) {
                item.place = result.place;
                item.address = static_cast<int>(result.place.address);
                // Turned back into digit pairs, so typed readers decode it exactly like a
                // "Display" payload.
                item.rawValue = QString::fromLatin1(TypedValue::HexDigits(result.bytes));
            } else {
                item.rawValue = WatchText::ComputedValue(result.value);
            }
        }
    }
    return result.pass;
}

// ---- helpers ----

int CWatchModel::IndexOf(const QString& expression) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].expression == expression) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Only grows the grid. Growth may move the rows, so no Row reference may be kept across a call.
void CWatchModel::EnsureRows(int count)
{
    if (RowCount() < count) {
        m_rows.resize(static_cast<size_t>(count));
    }
}

bool CWatchModel::EditingAllowed() const
{
    // The function is tested before it is called, since calling an empty std::function throws.
    return m_project.Record().IsSet() && m_sessionActive && m_sessionActive();
}

void CWatchModel::Changed()
{
    m_changes.Notify();
}
