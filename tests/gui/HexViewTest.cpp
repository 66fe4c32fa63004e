/*
 * Drives a CHexView with simulated clicks and keys and compares its cursor, row text, scrolling
 * and edits with sources whose bytes are known. CCountingSource computes its bytes and logs the
 * reads and edits the view asks for, while CHexBytesSource holds real bytes that an edit changes.
 * Tests that click or type call Show() first, because click positions are worked out from the
 * geometry of the shown view. The row text cases need no window and ask the view for its text
 * directly.
 */
#include "gui/CHexBytesSource.h"
#include "gui/CHexView.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// A 64 KiB source that records which bytes the view asked for.
class CCountingSource : public IHexViewSource {
public:
    // Offsets given to the methods count from 0 whatever the base is; the base only shifts the
    // addresses shown.
    explicit CCountingSource(int count = 0x10000, std::uint32_t base = 0)
        : m_count(count),
          m_base(base)
    {}
    int ByteCount() const override { return m_count; }
    std::uint32_t BaseAddress() const override { return m_base; }
    // The value is the low byte of offset * 7, so neighbours differ and a misplaced byte shows up:
    // offset 3 gives 0x15, and offset 37 gives 259 - 256 = 3.
    std::uint8_t ByteAt(int offset) const override
    {
        // The set tells which offsets were read, the counter how often, with repeats.
        m_read.insert(offset);
        ++m_reads;
        return static_cast<std::uint8_t>(offset * 7);
    }
    // With m_unknown at -1 no offset matches, so each byte counts as known.
    bool IsByteKnown(int offset) const override { return offset != m_unknown; }
    bool IsEditable() const override { return m_editable; }
    // Logs the request even when it is refused, and leaves the bytes as they are. A test can so
    // tell an edit that was never asked for from one that was turned down.
    bool EditNibble(int offset, bool lowNibble, int digit) override
    {
        m_edits.push_back({offset, lowNibble, digit});
        return m_takesEdits;
    }

    struct CEdit {
        int offset;
        bool lowNibble;
        int digit;
        // Lets EXPECT_EQ compare a logged edit as a whole.
        bool operator==(const CEdit&) const = default;
    };
    int m_count;
    std::uint32_t m_base;
    int m_unknown = -1;
    bool m_editable = false;
    bool m_takesEdits = true;
    std::vector<CEdit> m_edits;
    // Mutable because the view reads through the const ByteAt().
    mutable std::set<int> m_read;
    mutable int m_reads = 0;
};

class HexViewTest : public ::testing::Test {
protected:
    // Waits until the window is exposed, so that the clicks and repaints that follow act on a
    // visible view. A failed wait returns from this helper only.
    void Show(IHexViewSource* source, QSize size = {700, 320})
    {
        m_view.resize(size);
        m_view.SetSource(source);
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }
    void ClickByte(int offset, bool lowNibble = false)
    {
        const QRect cell = m_view.ByteRect(offset);
        // A cell holds two digits, so a quarter of its width is the middle of the high digit and
        // three quarters the middle of the low one: x + 4 and x + 12 in a cell of 16 pixels. The
        // byte has to be in sight for the click to land on it.
        const QPoint at(cell.x() + (lowNibble ? 3 * cell.width() / 4 : cell.width() / 4),
                        cell.center().y());
        QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, at);
    }
    bool CursorRowVisible() const
    {
        const int row = m_view.CursorOffset() / CHexView::kBytesPerRow;
        // The row after the last visible one is already out: with first row 10 and 20 rows
        // visible, rows 10 to 29 pass.
        return row >= m_view.FirstVisibleRow() &&
               row < m_view.FirstVisibleRow() + m_view.VisibleRowCount();
    }

    CHexView m_view;
};

// One row to format. With unknown at -1 the row comes from bytes; from 0 up, bytes is ignored and
// a 16-byte CCountingSource hides that offset.
struct CRowCase {
    const char* name;
    QByteArray bytes;
    std::uint32_t base;
    int row;
    int unknown;
    QString text;
};

class HexViewRowText : public ::testing::TestWithParam<CRowCase> {};

TEST_P(HexViewRowText, ShowsAddressBytesAndCharacters)
{
    const CRowCase& c = GetParam();
    CHexBytesSource bytes(c.bytes, c.base);
    CCountingSource unknownAt(16, c.base);
    unknownAt.m_unknown = c.unknown;
    CHexView view;
    // The cast gives both branches the interface type, as pointers to two unrelated sources have
    // no common type. Both sources are declared before the view and so outlive it.
    view.SetSource(c.unknown >= 0 ? static_cast<IHexViewSource*>(&unknownAt) : &bytes);
    EXPECT_EQ(view.RowText(c.row), c.text);
}

// The length is given because the NUL after 'P' would otherwise end the text: 16 letters and 6
// further bytes make 22, one full row and a short one.
const QByteArray kAbc = QByteArray("ABCDEFGHIJKLMNOP\x00\x1F\x7F\x80 ~", 22);

INSTANTIATE_TEST_SUITE_P(
    Rows, HexViewRowText,
    ::testing::Values(
        CRowCase{"Printable", kAbc, 0x0000, 0, -1,
                 "0000  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP"},
        CRowCase{"ShortLastRowAndControlBytes", kAbc, 0x1C00, 1, -1,
                 "1C10  00 1F 7F 80 20 7E" + QString(33, u' ') + ".... ~"},
        CRowCase{"WideAddressPastSixteenBits", QByteArray(32, '\xff'), 0xFFF0, 1, -1,
                 "00010000  FF FF FF FF FF FF FF FF  FF FF FF FF FF FF FF FF  ................"},
        CRowCase{"UnknownByte",
                 {},
                 0x0100,
                 0,
                 2,
                 "0100  00 07 ?? 15 1C 23 2A 31  38 3F 46 4D 54 5B 62 69  .. ..#*18?FMT[bi"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HexViewTest, PaintsOnlyTheVisibleRowsOfALargeImage)
{
    CCountingSource source;
    Show(&source);
    ASSERT_TRUE(m_view.ScrollToAddress(0x8000));
    // Drops what showing and scrolling have read, so the counts below come from the one repaint,
    // which paints before it returns.
    source.m_read.clear();
    source.m_reads = 0;
    m_view.viewport()->repaint();

    const int visibleBytes = m_view.VisibleRowCount() * CHexView::kBytesPerRow;
    // Guards the begin() and rbegin() reads below, which need a set that isn't empty.
    ASSERT_FALSE(source.m_read.empty());
    EXPECT_EQ(*source.m_read.begin(), 0x8000);
    EXPECT_LE(*source.m_read.rbegin(), 0x8000 + visibleBytes);
    EXPECT_LE(source.m_reads, 2 * visibleBytes);  // the hex digits and the character
}

TEST_F(HexViewTest, TypedDigitsEditNibblesHighFirstAndMoveOn)
{
    CHexBytesSource source(QByteArray(0x40, '\0'), 0x100);
    source.SetEditable(true);
    Show(&source);
    QSignalSpy edited(&m_view, &CHexView::byteEdited);

    // Offset 0x23 is the fourth byte of row 2, shown at address 0x120 because the base is 0x100.
    // The first digit turns 00 into A0, the second into A5, and then the cursor goes on to 0x24.
    ClickByte(0x23);
    ASSERT_EQ(m_view.CursorOffset(), 0x23);
    QTest::keyClicks(&m_view, "a");
    EXPECT_EQ(std::uint8_t(source.Bytes().at(0x23)), 0xA0);
    EXPECT_TRUE(m_view.CursorOnLowNibble());
    QTest::keyClicks(&m_view, "g5");  // 'g' is no digit and changes nothing
    EXPECT_EQ(std::uint8_t(source.Bytes().at(0x23)), 0xA5);
    EXPECT_EQ(m_view.CursorOffset(), 0x24);
    EXPECT_FALSE(m_view.CursorOnLowNibble());
    // One signal for each digit taken; the 'g' between them sent none.
    EXPECT_EQ(edited.count(), 2);
    EXPECT_TRUE(m_view.RowText(2).startsWith("0120  00 00 00 A5 00"));
}

TEST_F(HexViewTest, DigitsReachOnlyAnEditableSourceThatTakesThem)
{
    CCountingSource source(0x20);
    Show(&source);
    ClickByte(5);
    QTest::keyClicks(&m_view, "1");
    EXPECT_TRUE(source.m_edits.empty()) << "a read-only source got an edit";

    source.m_editable = true;
    source.m_takesEdits = false;
    // Typed without another click, so the logged offset 5 also shows that the digit given to the
    // read-only source left the cursor in place.
    QTest::keyClicks(&m_view, "F");
    ASSERT_EQ(source.m_edits.size(), 1u);
    EXPECT_EQ(source.m_edits[0], (CCountingSource::CEdit{5, false, 15}));
    EXPECT_EQ(m_view.CursorOffset(), 5);
    EXPECT_FALSE(m_view.CursorOnLowNibble()) << "the cursor moved past a refused edit";
}

TEST_F(HexViewTest, TheLastByteIsEditedAgainRatherThanLeft)
{
    CCountingSource source(0x20);
    source.m_editable = true;
    Show(&source);
    m_view.SetCursorOffset(0x1F);
    // The first digit moves to the low nibble; after the second there is no next byte, so the
    // cursor returns to the high nibble of 0x1F and the 3 typed later lands there.
    QTest::keyClicks(&m_view, "12");
    EXPECT_EQ(m_view.CursorOffset(), 0x1F);
    EXPECT_FALSE(m_view.CursorOnLowNibble());
    QTest::keyClicks(&m_view, "3");
    ASSERT_EQ(source.m_edits.size(), 3u);
    EXPECT_EQ(source.m_edits[2], (CCountingSource::CEdit{0x1F, false, 3}));
}

TEST_F(HexViewTest, ClicksSelectTheByteAndNibbleUnderThePointer)
{
    CCountingSource source(0x100);
    Show(&source);
    ClickByte(0x3A, true);
    EXPECT_EQ(m_view.CursorOffset(), 0x3A);
    EXPECT_TRUE(m_view.CursorOnLowNibble());

    // The character column selects the same byte as its digits.
    const QRect cell = m_view.ByteRect(0x47);
    const int charWidth = cell.width() / 2;
    // Counts characters from the left edge of the row's first byte: 48 for the digits and 2 blanks
    // lead to the character column, and 7 more to the character of 0x47, the eighth byte of its
    // row. Half a character is added below to hit its middle.
    const int asciiX = m_view.ByteRect(0x40).x() + (16 * 3 + 2 + 7) * charWidth;
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {},
                      QPoint(asciiX + charWidth / 2, cell.center().y()));
    EXPECT_EQ(m_view.CursorOffset(), 0x47);
    EXPECT_FALSE(m_view.CursorOnLowNibble());
}

// Every pixel of a row's hex area takes a click: one between two bytes goes to the nearer byte,
// on its high nibble, so the next digit typed edits that byte and not the one clicked before.
TEST_F(HexViewTest, AClickBetweenTwoBytesTakesTheNearerOne)
{
    CCountingSource source(0x100);
    source.m_editable = true;
    Show(&source);
    const int row = 2;
    const int first = row * CHexView::kBytesPerRow;
    const int y = m_view.ByteRect(first).center().y();
    const int charWidth = m_view.ByteRect(first).width() / 2;
    for (int i = 0; i + 1 < CHexView::kBytesPerRow; ++i) {
        const QRect left = m_view.ByteRect(first + i);
        const QRect right = m_view.ByteRect(first + i + 1);
        // QRect::right() is the last pixel inside the cell, so this walks just the pixels that
        // belong to neither byte.
        for (int x = left.right() + 1; x < right.left(); ++x) {
            SCOPED_TRACE(::testing::Message() << "byte " << i << " x " << x);
            // Somewhere else first, as the user's cursor was.
            ClickByte(0xF0);
            // Makes sure the cursor really left, or a gap click that did nothing could pass for a
            // hit.
            ASSERT_EQ(m_view.CursorOffset(), 0xF0);
            QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, QPoint(x, y));
            // A tie goes to the left byte. With left.right() at 100 and right.left() at 109, x =
            // 104 is 4 against 5 and picks the left one, while x = 105 is 5 against 4 and picks
            // the right one.
            const int nearer = x - left.right() <= right.left() - x ? i : i + 1;
            EXPECT_EQ(m_view.CursorOffset(), first + nearer);
            EXPECT_FALSE(m_view.CursorOnLowNibble());
        }
    }
    // Half a character before the first byte and the blank after the last also count.
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {},
                      QPoint(m_view.ByteRect(first).left() - charWidth / 3, y));
    EXPECT_EQ(m_view.CursorOffset(), first);
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {},
                      QPoint(m_view.ByteRect(first + 15).right() + charWidth / 2, y));
    EXPECT_EQ(m_view.CursorOffset(), first + 15);

    // The digit typed after a click in a gap goes to the byte the click took.
    source.m_edits.clear();
    const QRect a = m_view.ByteRect(first + 7);
    const QRect b = m_view.ByteRect(first + 8);  // the wider gap after the eighth byte
    // Two pixels before byte 8 and, further down, two pixels after byte 7: the same gap from both
    // ends, so the two digits have to reach different bytes.
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, QPoint(b.left() - 2, y));
    QTest::keyClick(&m_view, Qt::Key_A);
    ASSERT_EQ(source.m_edits.size(), 1u);
    EXPECT_EQ(source.m_edits[0], (CCountingSource::CEdit{first + 8, false, 0xA}));
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, QPoint(a.right() + 2, y));
    QTest::keyClick(&m_view, Qt::Key_B);
    ASSERT_EQ(source.m_edits.size(), 2u);
    EXPECT_EQ(source.m_edits[1], (CCountingSource::CEdit{first + 7, false, 0xB}));
}

TEST_F(HexViewTest, KeysMoveTheCursorAndKeepItInSight)
{
    CCountingSource source;
    Show(&source);
    struct CMove {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    };
    // Bytes in the rows that fit completely, as the division drops a partial row: a viewport of
    // 318 pixels with rows of 16 holds 19 rows, or 304 bytes.
    const int page = (m_view.viewport()->height() / m_view.ByteRect(0).height()) * 16;
    // Each expected offset builds on the key before it, so the order can't be changed. The
    // repeated 0xFFFF and 0 show that keys at either end leave the cursor where it is.
    const CMove moves[] = {
        {Qt::Key_Down, {}, 0x10},
        {Qt::Key_Right, {}, 0x11},
        {Qt::Key_End, {}, 0x1F},
        {Qt::Key_PageDown, {}, 0x1F + page},
        {Qt::Key_Home, {}, page + 0x10},
        {Qt::Key_End, Qt::ControlModifier, 0xFFFF},
        {Qt::Key_Down, {}, 0xFFFF},
        {Qt::Key_Right, {}, 0xFFFF},
        {Qt::Key_PageUp, {}, 0xFFFF - page},
        {Qt::Key_Home, Qt::ControlModifier, 0},
        {Qt::Key_Up, {}, 0},
        {Qt::Key_Left, {}, 0},
    };
    for (const CMove& move : moves) {
        QTest::keyClick(&m_view, move.key, move.modifiers);
        EXPECT_EQ(m_view.CursorOffset(), move.expected) << "key " << move.key;
        EXPECT_TRUE(CursorRowVisible()) << "key " << move.key;
    }
}

TEST_F(HexViewTest, ScrollToAddressPutsTheRowOnTopAsFarAsTheEndAllows)
{
    CCountingSource source(0x1000, 0x8000);
    Show(&source);
    // 0x8235 is offset 0x235, in row 0x23, which has enough rows below it to go on top.
    EXPECT_TRUE(m_view.ScrollToAddress(0x8235));
    EXPECT_EQ(m_view.CursorOffset(), 0x235);
    EXPECT_EQ(m_view.FirstVisibleRow(), 0x23);

    EXPECT_TRUE(m_view.ScrollToAddress(0x8FFF));
    EXPECT_EQ(m_view.CursorOffset(), 0xFFF);
    EXPECT_TRUE(CursorRowVisible());
    // The last row, 0xFF, can't be on top without blank space below, so it only has to be on the
    // last screenful: with 20 visible rows the first one must be above 235.
    EXPECT_GT(m_view.FirstVisibleRow(), 0xFF - m_view.VisibleRowCount());

    // One address before the source and one past its end: both are refused, and the cursor stays
    // on 0xFFF.
    EXPECT_FALSE(m_view.ScrollToAddress(0x7FFF));
    EXPECT_FALSE(m_view.ScrollToAddress(0x9000));
    EXPECT_EQ(m_view.CursorOffset(), 0xFFF);
}

TEST_F(HexViewTest, ASmallerSourceKeepsTheCursorOnItsBytes)
{
    CHexBytesSource source(QByteArray(0x200, '\x11'), 0);
    Show(&source);
    m_view.SetCursorOffset(0x1F0);
    // The new image has 0x20 bytes, so the cursor at 0x1F0 is past its end. DataChanged() then
    // brings it back to the last byte, 0x1F, and the view to the top, as only two rows are left.
    source.SetBytes(QByteArray(0x20, '\x22'), 0x40);
    m_view.DataChanged();
    EXPECT_EQ(m_view.CursorOffset(), 0x1F);
    EXPECT_EQ(m_view.RowCount(), 2);
    EXPECT_TRUE(m_view.RowText(0).startsWith("0040  22"));
    EXPECT_EQ(m_view.FirstVisibleRow(), 0);
}

}  // namespace
