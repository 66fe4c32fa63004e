/*
 * Turns a register reply into the rows of a grid, and edits of those rows into queued commands.
 * Refresh splits the reply by the device rules and fills rows through WriteRow, which also makes
 * them editable. Lookups by name read the cell text back, so the grid itself holds the values.
 * EnterValue checks typed text and hands it to EditCell, which queues the write and then a new
 * register read.
 */
#include "debuginfo/CSfrModel.h"

#include "host/NumberText.h"
#include "link/ICommandQueue.h"

#include <utility>

namespace {

const QString kProgramCounterHigh = QStringLiteral("PC_HIGH");
const QString kProgramCounterLow = QStringLiteral("PC_LOW");
const QString kStackPointer = QStringLiteral("SP");

// The eight bits of the low byte, bit 7 first.
QString Bits(std::uint32_t value)
{
    QString bits;
    for (int bit = 7; bit >= 0; --bit) {
        // Appending from bit 7 down gives a fixed eight characters, leading zeros included: 0x12
        // gives "00010010".
        bits += (value >> bit) & 1u ? u'1' : u'0';
    }
    return bits;
}

// The hexadecimal text of a value cell without its "0x", up to its binary part.
QStringView HexDigitsOf(const QString& valueText)
{
    // Drops the first two characters unchecked, as WriteRow and EnterValue both put "0x" there. A
    // cell without a bracket or dot, such as an edited "0x1f", is taken to its end.
    const QStringView digits = QStringView(valueText).mid(2);
    qsizetype end = 0;
    while (end < digits.size() && !QStringView(u"()[].").contains(digits[end])) {
        ++end;
    }
    return digits.left(end);
}

}  // namespace

CSfrModel::CSfrModel(ICommandQueue& queue, std::function<bool()> sessionActive)
    : m_queue(queue),
      m_sessionActive(std::move(sessionActive)),
      m_rules(CSfrDeviceRules::ForDevice(QString())),
      m_rows(kInitialRowCount)
{
    m_rows[0].cells = {QStringLiteral("Register"), QStringLiteral("Value(Hex && Binary)"),
                       QStringLiteral("Value(Dec)")};
}

void CSfrModel::SetDeviceOption(const QString& option)
{
    m_deviceOption = option;
    // The rows on display are not rebuilt; the new rules shape them at the next refresh.
    m_rules = CSfrDeviceRules::ForDevice(option);
}

bool CSfrModel::IsDataCell(int row, int column) const
{
    return row > 0 && row < RowCount() && column >= 0 && column < ColumnCount;
}

QString CSfrModel::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount) {
        return {};
    }
    return m_rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

bool CSfrModel::IsEditable(int row, int column) const
{
    return IsDataCell(row, column) && m_rows[static_cast<std::size_t>(row)].written;
}

void CSfrModel::WriteRow(int row, const QString& name, int value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    CRow& target = m_rows[static_cast<std::size_t>(row)];
    // A value of 18 gives "0x12 (00010010b)" and "18"; ValueOfSfr later parses the first of these
    // back.
    target.cells = {name, QString::asprintf("0x%x (%sb)", bits, qPrintable(Bits(bits))),
                    QString::asprintf("%d", value)};
    target.written = true;
}

void CSfrModel::Refresh(const QString& reply)
{
    const int lastEntry = m_rules.LastEntry(reply.size());
    // One row for the header and one for each entry from 0 to lastEntry. Added rows start empty
    // and read-only.
    m_rows.resize(static_cast<std::size_t>(lastEntry) + 2);
    int row = 1;
    for (int entry = 0; entry <= lastEntry; ++entry) {
        // Every entry owns its two characters, shown or not.
        int value =
            static_cast<int>(NumberText::ParseHex(QStringView(reply).mid(2 + 2 * entry, 2)));
        // A hidden entry takes no grid row, so `row` falls behind `entry` from here on, while the
        // reply offset still follows `entry`: entry 5 is at characters 12 and 13.
        if (!m_rules.Shows(entry)) {
            continue;
        }
        const QString name = m_rules.Name(entry);
        if (name == kStackPointer) {
            m_stackPointer = value;
        } else if (name == kProgramCounterHigh) {
            // With the program counter at 0x1234 this row shows 0x12 and PC_LOW shows 0x34.
            value = (m_programCounter >> 8) & 0xFF;
        } else if (name == kProgramCounterLow) {
            value = m_programCounter & 0xFF;
        }
        WriteRow(row++, name, value);
    }
    m_changes.Notify();
}

int CSfrModel::ValueOfSfr(const QString& name) const
{
    // The device's limit may exceed the rows the last reply left, so the smaller count bounds the
    // search.
    const int searched = std::min(m_rules.SearchedRows(), RowCount());
    for (int row = 1; row < searched; ++row) {
        if (Cell(row, ColumnName) == name) {
            // Uses the hexadecimal cell as it stands, so an edit there counts before the target
            // has answered, while an edit of the decimal cell does not.
            return static_cast<int>(NumberText::ParseHex(HexDigitsOf(Cell(row, ColumnHexBinary))));
        }
    }
    return -1;
}

int CSfrModel::SfrAddress(const QString& name) const
{
    return m_rules.WritableAddress(name);
}

bool CSfrModel::EditCell(int row, int column, const QString& text)
{
    if (!IsEditable(row, column)) {
        return false;
    }
    m_rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)] = text;
    if (column != ColumnName && m_sessionActive && m_sessionActive()) {
        // The write is queued ahead of the read, so that the "Sfr" reply can show what the
        // register holds afterwards. The name comes from the row's own cell, and a change to the
        // name column queues nothing.
        m_queue.QueueCommand(QStringLiteral("SetRegi,") + Cell(row, ColumnName) + u',' + text);
        m_queue.QueueCommand(QStringLiteral("Sfr"));
        m_queue.DispatchNext();
    }
    m_changes.Notify();
    return true;
}

namespace {

// The digits of a typed value and their base; false when it holds anything else.
bool ReadTypedByte(int column, const QString& text, std::uint32_t& value)
{
    QStringView digits = QStringView(text).trimmed();
    int base = column == CSfrModel::ColumnHexBinary ? 16 : 10;
    if (base == 16) {
        // Cuts the binary part, so a cell left as "0x12 (00010010b)" reads as 0x12.
        if (const qsizetype bracket = digits.indexOf(u'('); bracket >= 0) {
            digits = digits.left(bracket).trimmed();
        }
    }
    // An explicit "0x" is hexadecimal in either column.
    if (digits.startsWith(u"0x", Qt::CaseInsensitive)) {
        digits = digits.mid(2);
        base = 16;
    }
    // Eight digits are the most that fit 32 bits in base 16, so the sum below cannot wrap. A lone
    // "0x" is refused here as empty.
    if (digits.isEmpty() || digits.size() > 8) {
        return false;
    }
    value = 0;
    for (QChar c : digits) {
        const int digit = base == 16 ? NumberText::HexDigitValue(c) : c.digitValue();
        // digitValue also accepts decimal digits of other scripts, which the 0x7F limit keeps out.
        // A minus sign has no digit value and is refused too.
        if (digit < 0 || digit >= base || c.unicode() > 0x7F) {
            return false;
        }
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    return true;
}

}  // namespace

bool CSfrModel::EnterValue(int row, int column, const QString& text, QString* refusal)
{
    if (!IsEditable(row, column) || column == ColumnName) {
        return false;
    }
    std::uint32_t value = 0;
    if (!ReadTypedByte(column, text, value) || value > 0xFF) {
        if (refusal != nullptr) {
            *refusal = column == ColumnHexBinary
                           ? QStringLiteral("%1 is not written: \"%2\" is not a hexadecimal "
                                            "value from 0 to ff.")
                           : QStringLiteral("%1 is not written: \"%2\" is not a decimal value "
                                            "from 0 to 255.");
            *refusal = refusal->arg(Cell(row, ColumnName), text.trimmed());
        }
        return false;
    }
    // Both columns send the hexadecimal form: 16 typed in the decimal column is stored and queued
    // as "0x10".
    return EditCell(row, column, QString::asprintf("0x%x", value));
}

void CSfrModel::Clear()
{
    // Starts at 1 to keep the header; the number of rows stays as the last refresh left it.
    for (std::size_t row = 1; row < m_rows.size(); ++row) {
        m_rows[row] = CRow{};
    }
    m_changes.Notify();
}
