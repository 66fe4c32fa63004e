// The debug windows on a session against rariro-sim: a stop at a breakpoint fills them with the
// simulator's values, and what the user types into them reaches the target and is read back.
// With KORVAN_SCREENSHOT_DIR set, the stop's windows are also saved there as PNG files.
#include "ide/gui/debug/CDisassemblyWindow.h"
#include "ide/gui/debug/CMemoryWindow.h"
#include "ide/gui/debug/CRegisterWindow.h"
#include "ide/gui/debug/CSfrWindow.h"
#include "ide/gui/debug/CWatchWindow.h"

#include "Screenshots.h"
#include "TestEnvironment.h"
#include "gui/CHexView.h"
#include "ide/gui/debug/CDebugGrid.h"
#include "support/debug/DebugStack.h"
#include "support/debug/SessionProgram.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using DebugTest::CDebugStack;
using DebugTest::SessionLine;
using KorvanTest::WaitUntil;

constexpr int kSpotAddress = 0x08;  // struct point spot, see the program's .cdb
const QColor kProgramCounterRow(0x00, 0xD0, 0x00);
const QColor kNormalRow(0xFF, 0xFF, 0xE0);

class DebugWindowsSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QString error = m_stack.OpenSessionWorkspace();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(m_stack.StartSimulator()) << m_stack.simulator.Output().toStdString();
        for (QWidget* window : std::initializer_list<QWidget*>{&m_watch, &m_sfr, &m_registers,
                                                               &m_disassembly, &m_memory}) {
            window->resize(window->sizeHint().expandedTo(QSize(460, 320)));
            window->show();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_disassembly));
        GoTo("/* after call */");
    }
    void GoTo(const QString& marker)
    {
        ASSERT_TRUE(m_stack.StartAndStopAt(marker)) << m_stack.DebugText().toStdString();
    }
    int ProgramCounter() const
    {
        return m_stack.debugger.State().ExecutionLocation().programCounter;
    }
    static QString Text(CDebugGrid& grid, int row, int column)
    {
        return grid.model()->index(row, column).data().toString();
    }
    // The grid row (from 0) whose first column reads `name`, -1 when none.
    static int RowNamed(CDebugGrid& grid, const QString& name)
    {
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            if (Text(grid, row, 0) == name) {
                return row;
            }
        }
        return -1;
    }
    // Double-clicks a cell, types the text into its editor and presses Enter.
    static void TypeIntoCell(CDebugGrid& grid, int row, int column, const QString& text)
    {
        const QModelIndex index = grid.model()->index(row, column);
        grid.scrollTo(index);
        const QPoint at = grid.visualRect(index).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
        // Editors of earlier edits may linger until deleted: the open one is visible.
        // A guarded pointer: the view deletes its editor once the value is committed.
        QPointer<QLineEdit> editor;
        for (QLineEdit* candidate : grid.viewport()->findChildren<QLineEdit*>()) {
            if (candidate->isVisible()) {
                editor = candidate;
            }
        }
        ASSERT_NE(editor, nullptr) << "no editor on row " << row << " column " << column;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits on the next turn of the event loop.
        ASSERT_TRUE(WaitUntil([&] { return editor.isNull() || !editor->isVisible(); }));
    }
    // Enter in the address box with IDATA chosen: the 512 bytes from `address` are read.
    bool ReadInternal(int address, std::uint8_t expectFirst)
    {
        auto& area = m_memory.Area();
        area.setFocus();
        while (m_stack.models.Memory().SelectedSpace() != IMemoryWindow::Internal) {
            QTest::keyClick(&area, Qt::Key_Down);
            if (area.currentIndex() == area.count() - 1 &&
                m_stack.models.Memory().SelectedSpace() != IMemoryWindow::Internal) {
                return false;
            }
        }
        m_memory.Address().clear();
        QTest::keyClicks(&m_memory.Address(), QString::number(address));
        QTest::keyClick(&m_memory.Address(), Qt::Key_Return);
        return WaitUntil([&] {
            return m_stack.models.Memory().StartAddress() == address &&
                   m_memory.HexView().RowText(0).contains(QString::asprintf(" %02X", expectFirst));
        });
    }
    void SaveScreenshots()
    {
        const std::pair<QWidget*, const char*> shots[] = {{&m_watch, "watch"},
                                                          {&m_sfr, "sfr"},
                                                          {&m_registers, "registers"},
                                                          {&m_disassembly, "disassembly"},
                                                          {&m_memory, "memory"}};
        for (const auto& [window, name] : shots) {
            EXPECT_TRUE(DebugWindowsTest::SaveScreenshot(*window, name)) << name;
        }
    }

    CDebugStack m_stack{CDebugStack::Windows::Models};
    CWatchWindow m_watch{m_stack.models};
    CSfrWindow m_sfr{m_stack.models, m_stack.link.ui};
    CRegisterWindow m_registers{m_stack.models};
    CDisassemblyWindow m_disassembly{m_stack.models, m_stack.info.Disassembly()};
    CMemoryWindow m_memory{m_stack.models, [this] { return m_stack.link.settings.m_Device; }};
};

TEST_F(DebugWindowsSessionTest, AStopFillsEveryWindowWithTheTargetsValues)
{
    const int pc = ProgramCounter();
    TypeIntoCell(m_watch.Grid(), 0, 0, "counter");
    ASSERT_TRUE(m_stack.Settled());
    ASSERT_TRUE(ReadInternal(kSpotAddress, 0x34));  // spot.x = 0x1234, low byte first

    // SFR: the device's rows, the program counter's bytes from the stop.
    CDebugGrid& sfr = m_sfr.Grid();
    // The header shows one ampersand, in both grids (the model keeps the escaped text).
    EXPECT_EQ(sfr.model()->headerData(1, Qt::Horizontal).toString(), "Value(Hex & Binary)");
    EXPECT_EQ(m_watch.Grid().model()->headerData(1, Qt::Horizontal).toString(),
              "Value(Hex & Binary)");
    EXPECT_EQ(Text(sfr, 0, 0), "P0");
    const int pcHigh = RowNamed(sfr, "PC_HIGH");
    ASSERT_GE(pcHigh, 0);
    EXPECT_TRUE(Text(sfr, pcHigh, 1).startsWith(QString::asprintf("0x%x (", pc >> 8)));
    EXPECT_EQ(Text(sfr, pcHigh, 2), QString::number(pc >> 8));
    EXPECT_EQ(Text(sfr, RowNamed(sfr, "PC_LOW"), 2), QString::number(pc & 0xFF));
    EXPECT_EQ(sfr.model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), kNormalRow);

    // Registers: bank 0 at IDATA 0..7, the tree expanded.
    QTreeWidgetItem* regs = m_registers.Tree().topLevelItem(0);
    ASSERT_NE(regs, nullptr);
    EXPECT_EQ(regs->text(0), "Regs");
    EXPECT_TRUE(regs->isExpanded());
    ASSERT_EQ(regs->childCount(), 8);
    for (int r = 0; r < 8; ++r) {
        EXPECT_TRUE(regs->child(r)->text(0).startsWith(QString::asprintf("r%d = 0x", r)))
            << regs->child(r)->text(0).toStdString();
        EXPECT_EQ(regs->child(r)->text(0).size(), 9);
    }

    // Watch and memory: the values the program wrote.
    EXPECT_EQ(Text(m_watch.Grid(), 0, 1), "0x1 (00000001b)");
    EXPECT_EQ(Text(m_watch.Grid(), 0, 2), "1");
    EXPECT_TRUE(m_memory.HexView().RowText(0).contains(" 34 12 07 "))
        << m_memory.HexView().RowText(0).toStdString();
    EXPECT_EQ(m_memory.HexView().RowText(0).left(4), "0008");

    // Disassembly: the program counter's row is highlighted and in view, the others are not.
    CDebugGrid& grid = m_disassembly.Grid();
    const int pcRow = RowNamed(grid, QString::asprintf("0x%4.4x", pc));
    ASSERT_GE(pcRow, 0);
    EXPECT_TRUE(Text(grid, pcRow, 2).contains("(session.c:"));
    EXPECT_EQ(grid.model()->index(pcRow, 0).data(Qt::BackgroundRole).value<QColor>(),
              kProgramCounterRow);
    EXPECT_EQ(grid.model()->index(pcRow, 2).data(Qt::BackgroundRole).value<QColor>(),
              kProgramCounterRow);
    EXPECT_EQ(grid.model()->index(pcRow + 1, 0).data(Qt::BackgroundRole).value<QColor>(),
              kNormalRow);
    const int firstShown = grid.rowAt(0);
    const int lastShown = grid.rowAt(grid.viewport()->height() - 1);
    EXPECT_LE(firstShown, pcRow);
    EXPECT_TRUE(lastShown < 0 || pcRow <= lastShown) << pcRow << " " << lastShown;
    for (int row = std::max(firstShown, 0); row <= pcRow; ++row) {
        EXPECT_FALSE(Text(grid, row, 0).isEmpty()) << row;
    }
    SaveScreenshots();
}

TEST_F(DebugWindowsSessionTest, ScrollingTheDisassemblyFillsTheRowsComingIntoView)
{
    // The stop is near the end of the program: the first entries are not filled yet.
    CDebugGrid& grid = m_disassembly.Grid();
    ASSERT_GT(grid.rowAt(0), 0);
    ASSERT_TRUE(Text(grid, 0, 0).isEmpty());
    grid.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    ASSERT_EQ(grid.rowAt(0), 0);
    const int inView = grid.rowAt(grid.viewport()->height() - 1);
    ASSERT_GT(inView, 0);
    for (int row = 0; row <= inView; ++row) {
        EXPECT_TRUE(Text(grid, row, 0).startsWith("0x")) << row;
        EXPECT_FALSE(Text(grid, row, 2).isEmpty()) << row;
        EXPECT_EQ(grid.model()->index(row, 0).data(Qt::BackgroundRole).value<QColor>(), kNormalRow);
    }
}

TEST_F(DebugWindowsSessionTest, WatchesTypedIntoTheGridAreReadAndAValueIsWrittenBack)
{
    CDebugGrid& grid = m_watch.Grid();
    TypeIntoCell(grid, 0, 0, "counter");
    ASSERT_TRUE(m_stack.Settled());
    TypeIntoCell(grid, 1, 0, "spot.x");  // a structure member
    ASSERT_TRUE(m_stack.Settled());
    EXPECT_EQ(Text(grid, 1, 0), "spot.x");
    EXPECT_EQ(Text(grid, 1, 1), "0x1234 (00110100b)");
    EXPECT_EQ(Text(grid, 1, 2), "4660");

    TypeIntoCell(grid, 0, 1, "0x2a5");
    ASSERT_TRUE(m_stack.Settled());
    EXPECT_EQ(Text(grid, 0, 1), "0x2a5 (10100101b)");
    EXPECT_EQ(Text(grid, 0, 2), "677");

    // The member is renamed in its cell: the old watch goes, the new one is read.
    TypeIntoCell(grid, 1, 0, "spot.tag");
    ASSERT_TRUE(m_stack.Settled());
    EXPECT_EQ(Text(grid, 1, 0), "spot.tag");
    EXPECT_EQ(Text(grid, 1, 2), "7");
    EXPECT_EQ(m_stack.workspace.Project().WatchCount(), 2);
}

TEST_F(DebugWindowsSessionTest, AMemoryByteTypedByNibblesIsWrittenAndReadBack)
{
    ASSERT_TRUE(ReadInternal(kSpotAddress, 0x34));
    CHexView& view = m_memory.HexView();
    // On the blank just before the byte, after the cursor was elsewhere: the byte takes the click.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.ByteRect(0).center());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      QPoint(view.ByteRect(2).left() - 2, view.ByteRect(2).center().y()));
    ASSERT_EQ(view.CursorOffset(), 2);
    QTest::keyClick(&view, Qt::Key_A);
    EXPECT_TRUE(view.RowText(0).contains(" 34 12 A7 ")) << view.RowText(0).toStdString();
    QTest::keyClick(&view, Qt::Key_5);
    EXPECT_TRUE(view.RowText(0).contains(" 34 12 A5 ")) << view.RowText(0).toStdString();
    EXPECT_EQ(view.CursorOffset(), 3);
    ASSERT_TRUE(m_stack.Settled());
    ASSERT_TRUE(ReadInternal(kSpotAddress + 2, 0xA5));
}

TEST_F(DebugWindowsSessionTest, AnSfrValueTypedIntoTheGridIsWrittenAndReadBack)
{
    CDebugGrid& grid = m_sfr.Grid();
    const int row = RowNamed(grid, "P1");
    ASSERT_GE(row, 0);
    TypeIntoCell(grid, row, 1, "0x5A");
    ASSERT_TRUE(WaitUntil([&] { return Text(grid, row, 1).startsWith("0x5a "); }))
        << Text(grid, row, 1).toStdString();
    EXPECT_EQ(Text(grid, row, 2), "90");
    // Decimal in the other value column.
    TypeIntoCell(grid, row, 2, "33");
    ASSERT_TRUE(WaitUntil([&] { return Text(grid, row, 1) == "0x21 (00100001b)"; }))
        << Text(grid, row, 1).toStdString();
}

// The hex column reads hexadecimal with or without "0x", the decimal column decimal; what does not
// parse or does not fit a byte is refused with a message and nothing reaches the target.
TEST_F(DebugWindowsSessionTest, SfrValuesAreReadInTheColumnsBaseAndRefusedWhenTheyDoNotFit)
{
    CDebugGrid& grid = m_sfr.Grid();
    const int row = RowNamed(grid, "P1");
    ASSERT_GE(row, 0);
    struct Case {
        int column;
        const char* typed;
        const char* readBack;  // nullptr: refused
    };
    const Case cases[] = {
        {1, "ff", "0xff (11111111b)"},
        {1, "3c", "0x3c (00111100b)"},
        {1, "0x5A (00000000b)", "0x5a (01011010b)"},  // the cell's own form, edited
        {2, "10", "0xa (00001010b)"},
        {2, "0x11", "0x11 (00010001b)"},
        {2, "255", "0xff (11111111b)"},
        {2, "300", nullptr},
        {2, "ff", nullptr},
        {2, "-1", nullptr},
        {1, "100", nullptr},
        {1, "0xfff", nullptr},
        {1, "zz", nullptr},
        {1, " ", nullptr},
    };
    QString shown = Text(grid, row, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in column " + std::to_string(c.column));
        const int messages = m_stack.link.ui.Messages().size();
        TypeIntoCell(grid, row, c.column, QString::fromLatin1(c.typed));
        ASSERT_TRUE(m_stack.Settled());
        if (c.readBack != nullptr) {
            ASSERT_TRUE(WaitUntil([&] { return Text(grid, row, 1) == c.readBack; }))
                << Text(grid, row, 1).toStdString();
            EXPECT_EQ(m_stack.link.ui.Messages().size(), messages);
            shown = Text(grid, row, 1);
            if (QString::fromLatin1(c.typed) == "ff") {
                grid.setCurrentIndex(grid.model()->index(row, 1));
                EXPECT_TRUE(DebugWindowsTest::SaveScreenshot(m_sfr, "sfr_value_typed"));
            }
            continue;
        }
        ASSERT_TRUE(WaitUntil([&] { return m_stack.link.ui.Messages().size() == messages + 1; }));
        const QString message = m_stack.link.ui.Messages().back();
        EXPECT_TRUE(message.startsWith("P1 is not written")) << message.toStdString();
        EXPECT_TRUE(message.contains(c.column == 1 ? "hexadecimal" : "decimal"));
        EXPECT_EQ(Text(grid, row, 1), shown);
        // The target kept its value: a fresh read shows it.
        m_stack.models.Registers().Sfr().Clear();
        m_stack.link.sequencer.QueueCommand("Sfr");
        m_stack.link.sequencer.DispatchNext();
        ASSERT_TRUE(WaitUntil([&] { return Text(grid, row, 1) == shown; }))
            << Text(grid, row, 1).toStdString();
    }
}

}  // namespace
