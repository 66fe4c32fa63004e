#include "gui/CHexView.h"

#include "gui/IHexViewSource.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace {

constexpr int kHexCharsPerByte = 3;  // two digits and a blank
constexpr char kDigits[] = "0123456789ABCDEF";

// Works on the typed text, not the key code, so both letter cases count. Empty or longer text
// gives -1.
int HexDigitValue(const QString& text)
{
    if (text.size() != 1) {
        return -1;
    }
    const QChar c = text.at(0);
    if (c >= u'0' && c <= u'9') {
        return c.unicode() - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c.unicode() - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c.unicode() - u'A' + 10;
    }
    return -1;
}

}  // namespace

CHexView::CHexView(QWidget* parent) : QAbstractScrollArea(parent)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
    // The cell sizes come from this widget's metrics but the painter starts with the viewport's
    // font, so both need the same one.
    viewport()->setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    UpdateScrollBars();
}

// Keeps the pointer for later painting and key handling, so the source must stay valid until
// another one or null is set. The cursor returns to the first byte without a cursorMoved signal.
void CHexView::SetSource(IHexViewSource* source)
{
    m_source = source;
    m_cursor = 0;
    m_lowNibble = false;
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void CHexView::DataChanged()
{
    // The inner max keeps the upper bound at 0 for an empty source; std::clamp requires that it
    // not be below the lower one. A cursor pulled back here is not signalled.
    m_cursor = std::clamp(m_cursor, 0, std::max(0, ByteCount() - 1));
    UpdateScrollBars();
    viewport()->update();
}

void CHexView::SetColours(const QColor& addressBackground, const QColor& dataBackground,
                          const QColor& text)
{
    m_addressBackground = addressBackground;
    m_dataBackground = dataBackground;
    m_text = text;
    viewport()->update();
}

void CHexView::SetCursorOffset(int offset)
{
    if (ByteCount() == 0) {
        return;
    }
    MoveCursor(std::clamp(offset, 0, ByteCount() - 1), false);
}

bool CHexView::ScrollToAddress(std::uint32_t address)
{
    // The base is compared first so that the unsigned subtraction cannot wrap. With base 0x8000
    // and 0x100 bytes, 0x80FF is accepted and 0x8100 refused.
    if (m_source == nullptr || address < m_source->BaseAddress() ||
        address - m_source->BaseAddress() >= static_cast<std::uint32_t>(ByteCount())) {
        return false;
    }
    const int offset = static_cast<int>(address - m_source->BaseAddress());
    // Asks for the row at the top; the scroll range may stop it lower down near the end of the
    // data.
    verticalScrollBar()->setValue(offset / kBytesPerRow);
    MoveCursor(offset, false);
    return true;
}

int CHexView::ByteCount() const
{
    // A missing source or a negative count reads as 0, which lets callers test for emptiness alone
    // before they use m_source.
    return m_source != nullptr ? std::max(0, m_source->ByteCount()) : 0;
}

int CHexView::RowCount() const
{
    return (ByteCount() + kBytesPerRow - 1) / kBytesPerRow;
}

int CHexView::FirstVisibleRow() const
{
    return verticalScrollBar()->value();
}

int CHexView::VisibleRowCount() const
{
    // Rounds up so that a row cut off at the bottom is painted too. At height 100 and line height
    // 18 this gives 6, where the scrolling code counts 5 full rows.
    return (viewport()->height() + LineHeight() - 1) / LineHeight();
}

int CHexView::AddressDigits() const
{
    if (m_source == nullptr) {
        return 4;
    }
    // One past the last address, in 64 bits so that a high base cannot wrap. Base 0xFF00 with
    // 0x100 bytes ends at 0x10000 and keeps 4 digits; one byte more needs 8.
    const std::uint64_t last =
        std::uint64_t{m_source->BaseAddress()} + static_cast<std::uint64_t>(ByteCount());
    return last > 0x10000 ? 8 : 4;
}

int CHexView::CharWidth() const
{
    // At least 1, because mouse handling divides by it.
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

int CHexView::LineHeight() const
{
    return fontMetrics().height() + 2;
}

int CHexView::Margin() const
{
    return CharWidth() / 2 + 2;
}

int CHexView::HexColumn() const
{
    return AddressDigits() + 2;
}

int CHexView::ByteHexColumn(int indexInRow) const
{
    // The extra column from the ninth byte on matches the double blank that HexText writes. With a
    // 4-digit address, byte 8 starts at 6 + 24 + 1 = 31.
    return HexColumn() + indexInRow * kHexCharsPerByte + (indexInRow >= 8 ? 1 : 0);
}

int CHexView::AsciiColumn() const
{
    // One of the two extra columns takes up the gap after the eighth byte, the other sets the
    // characters apart.
    return HexColumn() + kBytesPerRow * kHexCharsPerByte + 2;
}

int CHexView::ContentWidth() const
{
    return 2 * Margin() + (AsciiColumn() + kBytesPerRow) * CharWidth();
}

QString CHexView::AddressText(int row) const
{
    const std::uint32_t address =
        (m_source != nullptr ? m_source->BaseAddress() : 0) + std::uint32_t(row) * kBytesPerRow;
    return QStringLiteral("%1").arg(address, AddressDigits(), 16, QLatin1Char('0')).toUpper();
}

QString CHexView::HexText(int row) const
{
    QString text;
    const int first = row * kBytesPerRow;
    const int end = std::min(ByteCount(), first + kBytesPerRow);
    text.reserve(kBytesPerRow * kHexCharsPerByte + 1);
    // Without a source the end is 0 and the loop does not run, so m_source needs no test. Unknown
    // bytes also take two characters, which keeps the later ones in their columns.
    for (int offset = first; offset < end; ++offset) {
        if (m_source->IsByteKnown(offset)) {
            const std::uint8_t value = m_source->ByteAt(offset);
            text += QLatin1Char(kDigits[value >> 4]);
            text += QLatin1Char(kDigits[value & 0x0F]);
        } else {
            text += QLatin1String("??");
        }
        text += offset - first == 7 ? QLatin1String("  ") : QLatin1String(" ");
    }
    return text;
}

// Gives exactly one character per byte present in the row; PaintRow relies on this length as its
// byte count.
QString CHexView::AsciiText(int row) const
{
    QString text;
    const int first = row * kBytesPerRow;
    const int end = std::min(ByteCount(), first + kBytesPerRow);
    for (int offset = first; offset < end; ++offset) {
        if (!m_source->IsByteKnown(offset)) {
            text += QLatin1Char(' ');
            continue;
        }
        const std::uint8_t value = m_source->ByteAt(offset);
        text += value >= 0x20 && value < 0x7F ? QLatin1Char(char(value)) : QLatin1Char('.');
    }
    return text;
}

QString CHexView::RowText(int row) const
{
    if (row < 0 || row >= RowCount()) {
        return {};
    }
    QString text = AddressText(row) + QLatin1String("  ") + HexText(row);
    // Pads a short last row so that its characters line up with the rows above.
    text = text.leftJustified(AsciiColumn(), QLatin1Char(' '));
    return text + AsciiText(row);
}

QRect CHexView::ByteRect(int offset) const
{
    // Relative to the first visible row, so a byte scrolled out above gets a negative y.
    const int row = offset / kBytesPerRow - FirstVisibleRow();
    const int x = Margin() + ByteHexColumn(offset % kBytesPerRow) * CharWidth() -
                  horizontalScrollBar()->value();
    return {x, row * LineHeight(), 2 * CharWidth(), LineHeight()};
}

QSize CHexView::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return {ContentWidth() + verticalScrollBar()->sizeHint().width() + frame,
            16 * LineHeight() + frame};
}

QSize CHexView::minimumSizeHint() const
{
    return {ContentWidth() / 2, 4 * LineHeight()};
}

void CHexView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), m_dataBackground);
    const int addressWidth = Margin() + AddressDigits() * CharWidth() + CharWidth() / 2 + Margin();
    // Painted over the data background and shifted with the horizontal scroll, so the strip moves
    // along with the addresses.
    painter.fillRect(QRect(-horizontalScrollBar()->value(), 0, addressWidth, viewport()->height()),
                     m_addressBackground);
    if (m_source == nullptr) {
        return;
    }
    const int first = FirstVisibleRow();
    const int last = std::min(RowCount(), first + VisibleRowCount());
    // Turns the exposed area into row numbers counted from the first visible row, so untouched
    // rows are skipped.
    const int top = event->rect().top() / LineHeight();
    const int bottom = event->rect().bottom() / LineHeight();
    for (int row = first + top; row < last && row <= first + bottom; ++row) {
        const int y = (row - first) * LineHeight();
        // The cursor goes under the text, so the digits are drawn on top of the highlight.
        if (m_cursor / kBytesPerRow == row) {
            PaintCursor(painter, y);
        }
        PaintRow(painter, row, y);
    }
}

void CHexView::PaintRow(QPainter& painter, int row, int y)
{
    // Each byte and character at its own column: a font's rounded advance would otherwise let
    // a long run of text drift away from the cells that clicks and the cursor use.
    const int x0 = Margin() - horizontalScrollBar()->value();
    const int baseline = y + 1 + fontMetrics().ascent();
    const int cw = CharWidth();
    painter.setPen(m_text);
    painter.drawText(x0, baseline, AddressText(row));
    const QString hex = HexText(row);
    const QString ascii = AsciiText(row);
    for (int i = 0; i < ascii.size(); ++i) {
        // Index into the hex text, past its double blank: byte 8 starts at 24 + 1 = 25.
        const int at = i * kHexCharsPerByte + (i >= 8 ? 1 : 0);
        painter.drawText(x0 + ByteHexColumn(i) * cw, baseline, hex.mid(at, 2));
        painter.drawText(x0 + (AsciiColumn() + i) * cw, baseline, QString(ascii.at(i)));
    }
}

void CHexView::PaintCursor(QPainter& painter, int y)
{
    const QColor highlight = palette().color(QPalette::Highlight);
    QColor soft = highlight;
    soft.setAlpha(70);
    const QRect byte = ByteRect(m_cursor);
    const int x0 = Margin() - horizontalScrollBar()->value();
    const QRect ascii(x0 + (AsciiColumn() + m_cursor % kBytesPerRow) * CharWidth(), y, CharWidth(),
                      LineHeight());
    painter.fillRect(byte, soft);
    painter.fillRect(ascii, soft);
    // The nibble that the next digit replaces.
    const QRect nibble(byte.x() + (m_lowNibble ? CharWidth() : 0), y, CharWidth(), LineHeight());
    // The underline appears only while the view has the keyboard focus, when a typed digit would
    // arrive here.
    if (hasFocus()) {
        painter.fillRect(nibble.adjusted(0, LineHeight() - 2, 0, 0), highlight);
    }
}

void CHexView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CHexView::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // Repaints everything instead of shifting pixels, since painting works out its positions from
    // the scroll bars.
    viewport()->update();
}

void CHexView::UpdateScrollBars()
{
    // Full rows only, and at least 1 in a very low viewport. With 20 rows and 6 that fit, the
    // range is 0 to 14, so the last row can be shown whole.
    const int fullRows = std::max(1, viewport()->height() / LineHeight());
    verticalScrollBar()->setRange(0, std::max(0, RowCount() - fullRows));
    verticalScrollBar()->setPageStep(fullRows);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, std::max(0, ContentWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(CharWidth());
}

void CHexView::MoveCursor(int offset, bool lowNibble)
{
    // Noted before the cursor changes. A move between the two nibbles of a byte repaints but sends
    // no signal, and slots that do run see the finished state.
    const bool moved = offset != m_cursor;
    m_cursor = offset;
    m_lowNibble = lowNibble;
    EnsureCursorVisible();
    viewport()->update();
    if (moved) {
        emit cursorMoved(m_cursor);
    }
}

// Scrolls no further than needed: with first row 10 and 5 full rows, a cursor on row 15 makes row
// 11 the first.
void CHexView::EnsureCursorVisible()
{
    const int row = m_cursor / kBytesPerRow;
    const int fullRows = std::max(1, viewport()->height() / LineHeight());
    if (row < FirstVisibleRow()) {
        verticalScrollBar()->setValue(row);
    } else if (row >= FirstVisibleRow() + fullRows) {
        verticalScrollBar()->setValue(row - fullRows + 1);
    }
}

// Returns false when nothing was changed, and the key press then goes to the base class. A byte
// takes two digits, high nibble first, and byteEdited follows each of them.
bool CHexView::TypeDigit(int digit)
{
    if (m_source == nullptr || ByteCount() == 0 || !m_source->IsEditable()) {
        return false;
    }
    if (!m_source->EditNibble(m_cursor, m_lowNibble, digit)) {
        return false;
    }
    // Saved because MoveCursor may step to the next byte before the signal names the edited one.
    const int edited = m_cursor;
    if (!m_lowNibble) {
        MoveCursor(m_cursor, true);
    } else if (m_cursor + 1 < ByteCount()) {
        MoveCursor(m_cursor + 1, false);
    } else {
        MoveCursor(m_cursor, false);  // the last byte: start it again
    }
    emit byteEdited(edited);
    return true;
}

void CHexView::keyPressEvent(QKeyEvent* event)
{
    const int count = ByteCount();
    // Past this test the count is positive, so a source exists and the clamp below has a valid
    // range.
    if (count == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int page = std::max(1, viewport()->height() / LineHeight()) * kBytesPerRow;
    const int rowStart = m_cursor - m_cursor % kBytesPerRow;
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Left:
        target = m_cursor - 1;
        break;
    case Qt::Key_Right:
        target = m_cursor + 1;
        break;
    case Qt::Key_Up:
        target = m_cursor - kBytesPerRow;
        break;
    case Qt::Key_Down:
        target = m_cursor + kBytesPerRow;
        break;
    case Qt::Key_PageUp:
        target = m_cursor - page;
        break;
    case Qt::Key_PageDown:
        target = m_cursor + page;
        break;
    case Qt::Key_Home:
        target = control ? 0 : rowStart;
        break;
    case Qt::Key_End:
        target = control ? count - 1 : rowStart + kBytesPerRow - 1;
        break;
    default:
        if (const int digit = HexDigitValue(event->text()); digit >= 0 && TypeDigit(digit)) {
            event->accept();
            return;
        }
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Moves that would leave the bytes stop at the nearest end, except a step by one byte or one
    // row, which stays put (as a text editor's cursor does at the edges).
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // The clamp alone would send Up from the middle of the top row to byte 0 and lose the
        // column. Left and Right need no test, as the clamp already holds them at the ends.
        if (target < 0 || target >= count) {
            target = m_cursor;
        }
    }
    // Also pulls End on a short last row back to the last byte. Each such move starts again at the
    // high nibble.
    MoveCursor(std::clamp(target, 0, count - 1), false);
    event->accept();
}

int CHexView::ByteAtX(int x, bool& lowNibble) const
{
    const int cw = CharWidth();
    lowNibble = false;
    const int asciiStart = AsciiColumn() * cw;
    if (x >= asciiStart) {
        return x < asciiStart + kBytesPerRow * cw ? (x - asciiStart) / cw : -1;
    }
    // The hex area, from half a character before the first byte to the gap before the
    // characters: a click between two bytes takes the nearer one, on its high nibble, so that
    // the next digit typed never goes to the byte the cursor was on before.
    const int hexStart = ByteHexColumn(0) * cw;
    const int hexEnd = (ByteHexColumn(kBytesPerRow - 1) + 3) * cw;
    if (x < hexStart - cw / 2 || x >= hexEnd) {
        return -1;
    }
    int nearest = 0;
    int nearestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < kBytesPerRow; ++i) {
        const int left = ByteHexColumn(i) * cw;
        const int right = left + 2 * cw;
        const int distance = x < left ? left - x : x >= right ? x - right + 1 : 0;
        if (distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    if (nearestDistance == 0) {
        lowNibble = x >= (ByteHexColumn(nearest) + 1) * cw;
    }
    return nearest;
}

void CHexView::mousePressEvent(QMouseEvent* event)
{
    if (m_source == nullptr || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const int row = FirstVisibleRow() + pos.y() / LineHeight();
    const int x = pos.x() + horizontalScrollBar()->value() - Margin();
    bool low = false;
    const int index = ByteAtX(x, low);
    const int offset = row * kBytesPerRow + index;
    if (index >= 0 && row < RowCount() && offset < ByteCount()) {
        MoveCursor(offset, low);
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
}
