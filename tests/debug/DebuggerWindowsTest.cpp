// The debug windows' models in a session against rariro-sim: what a stop shows in the SFR,
// register and memory windows, and edits written to the target and read back.
#include "TestEnvironment.h"
#include "support/debug/DebugStack.h"
#include "support/debug/SessionProgram.h"

#include <gtest/gtest.h>

using DebugTest::CDebugStack;
using DebugTest::SessionLine;
using KorvanTest::WaitUntil;

namespace {

constexpr int kSpotAddress = 0x08;  // struct point spot, see the program's .cdb

class DebuggerWindowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QString error = m_stack.OpenSessionWorkspace();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(m_stack.StartSimulator()) << m_stack.simulator.Output().toStdString();
        GoTo("/* after call */");
    }
    // From a new session or a stop, on to the breakpoint at the marked line (set here).
    void GoTo(const QString& marker)
    {
        ASSERT_TRUE(m_stack.StartAndStopAt(marker)) << m_stack.DebugText().toStdString();
    }
    int SfrRow(const QString& name) const
    {
        for (int row = 1; row < m_sfr.RowCount(); ++row) {
            if (m_sfr.Cell(row, CSfrModel::ColumnName) == name) {
                return row;
            }
        }
        return -1;
    }
    QString SfrValue(const QString& name) const
    {
        return m_sfr.Cell(SfrRow(name), CSfrModel::ColumnHexBinary);
    }
    // Reads the 512 bytes of internal RAM from `address` into the memory window.
    bool ReadInternal(int address, std::uint8_t expectFirst)
    {
        m_memory.SelectSpace(IMemoryWindow::Internal);
        m_memory.SetAddressText(QString::number(address));
        if (!m_memory.EnterAddress()) {
            return false;
        }
        m_memory.HandleRefreshRequest();
        return WaitUntil([&] { return m_memory.Bytes()[0] == expectFirst; });
    }

    CDebugStack m_stack{CDebugStack::Windows::Models};
    CSfrModel& m_sfr = m_stack.models.Registers().Sfr();
    CMemoryModel& m_memory = m_stack.models.Memory();
};

TEST_F(DebuggerWindowsTest, AStopShowsTheProgramCounterAndTheRegisterBank)
{
    const int pc = m_stack.debugger.State().ExecutionLocation().programCounter;
    EXPECT_EQ(1 + 54, m_sfr.RowCount());  // the header and the device's 54 rows
    EXPECT_TRUE(SfrValue("PC_HIGH").startsWith(QString::asprintf("0x%x ", pc >> 8)));
    EXPECT_TRUE(SfrValue("PC_LOW").startsWith(QString::asprintf("0x%x ", pc & 0xFF)));
    EXPECT_EQ(0, m_sfr.ValueOfSfr("PSW") & 0x18);  // bank 0
    EXPECT_EQ(m_sfr.ValueOfSfr("SP"), m_sfr.StackPointer());
    EXPECT_TRUE(m_stack.models.Registers().Registers().ChildText(0).startsWith("r0 = 0x"));
}

TEST_F(DebuggerWindowsTest, AnSfrWriteIsReadBack)
{
    const int row = SfrRow("P1");
    ASSERT_GT(row, 0);
    ASSERT_TRUE(m_sfr.EditCell(row, CSfrModel::ColumnHexBinary, "0x5A"));
    ASSERT_TRUE(WaitUntil([&] { return SfrValue("P1").startsWith("0x5a "); }))
        << SfrValue("P1").toStdString();
    EXPECT_EQ(0x5A, m_sfr.ValueOfSfr("P1"));
}

TEST_F(DebuggerWindowsTest, AMemoryByteTypedByNibblesIsReadBack)
{
    // spot.x = 0x1234 (low byte first), spot.tag = 7.
    ASSERT_TRUE(ReadInternal(kSpotAddress, 0x34));
    EXPECT_EQ(0x12, m_memory.Bytes()[1]);
    EXPECT_EQ(0x07, m_memory.Bytes()[2]);
    m_memory.SetCursor(2);
    ASSERT_TRUE(m_memory.TypeCharacter(u'a'));
    ASSERT_TRUE(m_memory.TypeCharacter(u'5'));
    ASSERT_TRUE(WaitUntil([&] { return m_stack.link.sequencer.CurrentCommand().isEmpty(); }));
    ASSERT_TRUE(ReadInternal(kSpotAddress + 2, 0xA5));
}

TEST_F(DebuggerWindowsTest, WatchesShowGlobalsMembersElementsAndALocal)
{
    CWatchModel& watches = m_stack.models.Watches();
    // The first pass of the loop: counter = scale(0) = 1, spot.x not yet overwritten.
    for (const char* expression : {"counter", "spot.x", "cursor->tag", "table[3]", "spot"}) {
        watches.AddWatch(QString::fromLatin1(expression), 1);
        ASSERT_TRUE(m_stack.Settled());
    }
    EXPECT_EQ("0x1 (00000001b) | 1", m_stack.WatchValue("counter"));
    EXPECT_EQ("0x1234 (00110100b) | 4660", m_stack.WatchValue("spot.x"));
    EXPECT_EQ("0x7 (00000111b) | 7", m_stack.WatchValue("cursor->tag"));
    EXPECT_EQ("0x9 (00001001b) | 9", m_stack.WatchValue("table[3]"));
    EXPECT_EQ(QString::asprintf("0x%x[] data | struct", kSpotAddress), m_stack.WatchValue("spot"));
    EXPECT_EQ(1, watches.ValueOfWatch("counter"));

    // A local is found while the target is in its function: the second call has v = 1.
    watches.AddWatch(QStringLiteral("doubled"), 1);
    ASSERT_TRUE(m_stack.Settled());
    EXPECT_EQ("?? | ??", m_stack.WatchValue("doubled"));
    GoTo("/* scale return */");
    ASSERT_TRUE(m_stack.Settled());
    EXPECT_EQ("0x2 (00000010b) | 2", m_stack.WatchValue("doubled"));
    // Every stop refreshes the project's watches.
    EXPECT_EQ("0x1 (00000001b) | 1", m_stack.WatchValue("counter"));
}

TEST_F(DebuggerWindowsTest, AWatchValueEditedInTheGridIsWrittenAndReadBack)
{
    CWatchModel& watches = m_stack.models.Watches();
    watches.AddWatch(QStringLiteral("counter"), 1);
    ASSERT_TRUE(m_stack.Settled());
    ASSERT_TRUE(watches.EditValue(1, CWatchModel::ColumnHex, QStringLiteral("0x2a5")));
    ASSERT_TRUE(m_stack.Settled());
    EXPECT_EQ("0x2a5 (10100101b) | 677", m_stack.WatchValue("counter"));
}

}  // namespace
