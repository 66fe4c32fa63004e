#pragma once

#include <QAbstractScrollArea>
#include <QColor>

#include <cstdint>

class IHexViewSource;

// A hex view of 16 bytes a row: the address, the bytes in hexadecimal and their ASCII
// characters. It reads the bytes through an IHexViewSource and paints only the visible rows,
// so a 64 KiB image costs no more than 512 bytes. A cursor sits on one byte (and on its high or
// low nibble); clicks and the arrow, page, Home and End keys move it, and hexadecimal digits
// typed while the source is editable go to the source nibble by nibble, high nibble first.
//
// The source is not owned; after its bytes or size change, call DataChanged.
class CHexView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kBytesPerRow = 16;

    explicit CHexView(QWidget* parent = nullptr);

    // nullptr shows nothing. Puts the cursor on the first byte and scrolls to the top.
    void SetSource(IHexViewSource* source);
    IHexViewSource* Source() const { return m_source; }
    // The source's bytes, size or base address changed: keeps the cursor where it can.
    void DataChanged();

    void SetColours(const QColor& addressBackground, const QColor& dataBackground,
                    const QColor& text);

    int CursorOffset() const { return m_cursor; }
    bool CursorOnLowNibble() const { return m_lowNibble; }
    // Puts the cursor on a byte's high nibble and scrolls it into sight.
    void SetCursorOffset(int offset);
    // Puts the cursor on the byte at a target address and makes its row the first shown (as far
    // as the end allows). False when the address is outside the source.
    bool ScrollToAddress(std::uint32_t address);

    int RowCount() const;
    int FirstVisibleRow() const;
    // Rows that fit in the viewport, the last one possibly cut.
    int VisibleRowCount() const;
    // A row as painted: address, the hex bytes (a wider gap after the eighth) and the ASCII
    // characters ('.' for a byte that is not printable; "??" and ' ' for an unknown byte).
    QString RowText(int row) const;
    // Where a byte's hexadecimal digits are painted, in viewport coordinates.
    QRect ByteRect(int offset) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void cursorMoved(int offset);
    // A typed digit changed the byte at offset.
    void byteEdited(int offset);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int ByteCount() const;
    int AddressDigits() const;
    int CharWidth() const;
    int LineHeight() const;
    int Margin() const;
    // Character columns, counted from the left edge of the content.
    int HexColumn() const;
    int AsciiColumn() const;
    int ContentWidth() const;
    int ByteHexColumn(int indexInRow) const;
    // The byte in a row under a content x (-1 for none), and whether x is on its low nibble.
    int ByteAtX(int x, bool& lowNibble) const;
    QString AddressText(int row) const;
    QString HexText(int row) const;
    QString AsciiText(int row) const;
    void PaintRow(QPainter& painter, int row, int y);
    void PaintCursor(QPainter& painter, int y);
    void UpdateScrollBars();
    void MoveCursor(int offset, bool lowNibble);
    void EnsureCursorVisible();
    bool TypeDigit(int digit);

    IHexViewSource* m_source = nullptr;
    int m_cursor = 0;
    bool m_lowNibble = false;
    QColor m_addressBackground{0xC0, 0xC0, 0xC0};
    QColor m_dataBackground{0xFF, 0xFF, 0xFF};
    QColor m_text{0, 0, 0};
};
