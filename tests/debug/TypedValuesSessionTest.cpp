// Typed values in a session against rariro-sim, on tests/fixtures/debug/typed.c built by SDCC:
// every watch shows the value the C program gives its variable (the literals in its source), from
// the memory the variable lives in, and a value typed in is written there with its size and read
// back through the memory window, an independent path.
#include "TestEnvironment.h"
#include "support/debug/DebugStack.h"

#include <gtest/gtest.h>

using DebugTest::CDebugStack;
using KorvanTest::WaitUntil;

namespace {

class TypedValuesSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QString error = m_stack.OpenSessionWorkspace(QStringLiteral("typed.c"));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(m_stack.StartSimulator()) << m_stack.simulator.Output().toStdString();
    }
    void GoTo(const QString& marker)
    {
        ASSERT_TRUE(m_stack.StartAndStopAt(marker)) << m_stack.DebugText().toStdString();
        ASSERT_TRUE(m_stack.Settled());
    }
    // The decimal column of a watch added by the user.
    QString Shown(const QString& expression)
    {
        m_watches.AddWatch(expression, 1);
        EXPECT_TRUE(m_stack.Settled()) << expression.toStdString();
        return m_stack.WatchValue(expression).section(QStringLiteral(" | "), 1);
    }
    int RowOf(const QString& expression) const
    {
        for (int row = 1; row < m_watches.RowCount(); ++row) {
            if (m_watches.Cell(row, CWatchModel::ColumnName) == expression) {
                return row;
            }
        }
        return -1;
    }
    // `count` bytes of a memory read through the memory window.
    QByteArray MemoryBytes(IMemoryWindow::Space space, int address, int count)
    {
        CMemoryModel& memory = m_stack.models.Memory();
        memory.SelectSpace(space);
        memory.SetAddressText(QString::number(address));
        if (!memory.EnterAddress()) {
            return {};
        }
        // The block arrives after its sixteen reads: wait for it, not for an idle queue.
        int blocks = 0;
        const int id = memory.Changes().Subscribe([&] { ++blocks; });
        memory.HandleRefreshRequest();
        const bool arrived = WaitUntil([&] { return blocks > 0; }) && m_stack.Settled();
        memory.Changes().Unsubscribe(id);
        if (!arrived) {
            return {};
        }
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            bytes += static_cast<char>(memory.Bytes()[static_cast<size_t>(i)]);
        }
        return bytes;
    }
    std::uint32_t AddressOf(const QString& expression) const
    {
        const WatchItem* item = m_watches.ItemOf(expression);
        return item != nullptr ? item->place.address : 0;
    }

    CDebugStack m_stack{CDebugStack::Windows::Models};
    CWatchModel& m_watches = m_stack.models.Watches();
};

TEST_F(TypedValuesSessionTest, EveryKindOfVariableShowsTheProgramsValue)
{
    GoTo(QStringLiteral("/* helper body */"));  // helper(0), the first pass of the loop
    const struct {
        const char* expression;
        const char* shown;
    } rows[] = {
        {"g_sc", "-1"},
        {"g_uc", "200"},
        {"g_si", "-5"},
        {"g_ui", "60000"},
        {"g_sl", "-100000"},
        {"g_ul", "3735928559"},
        {"g_f", "1.5"},
        {"g_ch", "65 'A'"},
        {"i_val", "-1234"},           // idata
        {"i_rec.ival", "-2"},         // a member in idata
        {"i_rec.l", "123456"},
        {"x_rec.c", "120 'x'"},       // members in xdata
        {"x_rec.ival", "4660"},
        {"x_rec.l", "-7"},
        {"x_arr[3]", "-13"},          // elements in xdata
        {"x_arr[7]", "-17"},
        {"squares[15]", "225"},       // a table in code memory
        {"d_rec.ival", "-300"},
        {"d_rec.l", "70000"},
        {"p_x->ival", "4660"},        // through a generic pointer to xdata
        {"p_i->l", "123456"},         // and to idata
        {"xp[0]", "-13"},             // through an xdata pointer
        {"f_static", "77"},           // a file-static
        {"local_i", "1000"},          // an int local of a static function: both bytes
        {"shadow", "22"},             // the local, not the global of that name (11)
        {"a", "0"},                   // a parameter held in registers
        {"x_rec", "struct"},
        {"x_arr", "array"},
        {"xp", "pointer"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Shown(row.expression), row.shown) << row.expression;
    }
    EXPECT_EQ(m_stack.WatchValue("xp").section(u' ', 0, 1),
              QStringLiteral("0x%1 (xdata)").arg(AddressOf("x_arr") + 6, 4, 16, QChar(u'0')));
    EXPECT_TRUE(m_stack.WatchValue("x_rec").contains(u"xdata"));

    // The macro checks compare the typed value, and the bit pattern in hexadecimal.
    EXPECT_TRUE(m_watches.WatchEquals("g_si", "-5"));
    EXPECT_TRUE(m_watches.WatchEquals("g_si", "0xFFFB"));
    EXPECT_FALSE(m_watches.WatchEquals("g_si", "65531"));
    EXPECT_TRUE(m_watches.WatchEquals("g_f", "1.5"));
    EXPECT_TRUE(m_watches.WatchEquals("g_ul", "0xDEADBEEF"));
    EXPECT_TRUE(m_watches.WatchEquals("x_arr[3]", "-13"));
}

TEST_F(TypedValuesSessionTest, RecursionShowsTheParameterOfTheInnermostCall)
{
    GoTo(QStringLiteral("/* fact base */"));
    EXPECT_EQ(Shown(QStringLiteral("n")), "1");
}

TEST_F(TypedValuesSessionTest, AValueTypedInIsWrittenWithItsSizeToItsOwnMemory)
{
    GoTo(QStringLiteral("/* helper body */"));
    ASSERT_EQ(Shown(QStringLiteral("x_rec.ival")), "4660");
    ASSERT_EQ(Shown(QStringLiteral("local_i")), "1000");
    ASSERT_EQ(Shown(QStringLiteral("i_val")), "-1234");
    const QByteArray idataBefore = MemoryBytes(IMemoryWindow::Internal, 0, 0x80);

    // An xdata member: its two bytes in xdata, nothing in internal RAM.
    ASSERT_TRUE(m_watches.EditValue(RowOf("x_rec.ival"), CWatchModel::ColumnDecimal, "-1000"))
        << m_watches.LastEditError().toStdString();
    ASSERT_TRUE(m_stack.Settled());
    EXPECT_EQ(m_stack.WatchValue("x_rec.ival").section(QStringLiteral(" | "), 1), "-1000");
    const std::uint32_t member = AddressOf("x_rec.ival");
    EXPECT_EQ(MemoryBytes(IMemoryWindow::External, static_cast<int>(member) - 1, 7).toHex(),
              QByteArray("7818fcf9ffffff"));  // 'x', -1000, -7: the neighbours kept
    EXPECT_EQ(MemoryBytes(IMemoryWindow::Internal, 0, 0x80).mid(0x08), idataBefore.mid(0x08));

    // An int local: both bytes (the low byte alone was written before).
    ASSERT_TRUE(m_watches.EditValue(RowOf("local_i"), CWatchModel::ColumnHex, "1234"));
    ASSERT_TRUE(m_stack.Settled());
    EXPECT_EQ(m_stack.WatchValue("local_i").section(QStringLiteral(" | "), 1), "4660");
    EXPECT_EQ(MemoryBytes(IMemoryWindow::Internal, static_cast<int>(AddressOf("local_i")), 2)
                  .toHex(),
              QByteArray("3412"));

    // What does not fit is refused and writes nothing.
    EXPECT_FALSE(m_watches.EditValue(RowOf("i_val"), CWatchModel::ColumnDecimal, "70000"));
    EXPECT_FALSE(m_watches.LastEditError().isEmpty());
    ASSERT_TRUE(m_stack.Settled());
    EXPECT_EQ(Shown(QStringLiteral("i_val")), "-1234");
}

}  // namespace
