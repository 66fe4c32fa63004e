/*
 * Checks how a register reply from the emulator becomes the grid of special function registers,
 * and what that grid lets a user change. Tests pick a device option, set a program counter, feed
 * reply text to a CRegisterViews and read cells, lookups and addresses back. The device decides
 * the names and hidden rows, the reply supplies the values, and the PSW found in the grid decides
 * which register bank is read next. Edits end as command strings in a recording queue, so no
 * emulator is needed. A last test covers the plain r0 to r7 list.
 */
#include "CRecordingQueue.h"
#include "TestEnvironment.h"
#include "debuginfo/CRegisterModel.h"
#include "debuginfo/CSfrModel.h"
#include "link/CEmulatorProtocol.h"
#include "link/IFrameSink.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const QString kOrda = QStringLiteral("-G ORDA");
const QString kZenva11Eva = QStringLiteral("-G ZENVA11EVA");
const QString kZenva21 = QStringLiteral("-G ZENVA21");
const QString kFlashOnly = QStringLiteral("-G VA80D590O");
const QString kDo80z520 = QStringLiteral("-G DO80Z520");
const QString kVo80z510 = QStringLiteral("-G VO80Z510");

// A "g" reply frame whose entry e holds the value e, except where overridden.
QString Reply(int entries, const std::map<int, int>& overrides = {})
{
    QString reply = QStringLiteral("+$");
    for (int e = 0; e < entries; ++e) {
        const auto it = overrides.find(e);
        // The mask keeps an entry at two digits, so entry e starts at character 2 + 2e: entry 34
        // is the "22" at character 70.
        reply += QString::asprintf("%2.2X", (it != overrides.end() ? it->second : e) & 0xFF);
    }
    return reply + QStringLiteral("#00");
}

class SfrModelTest : public testing::Test {
protected:
    // Device and program counter go in before the reply, because the rows built from the reply
    // depend on both.
    void Show(const QString& option, const QString& reply, int pc = 0)
    {
        m_views.Sfr().SetDeviceOption(option);
        m_views.Sfr().SetProgramCounter(pc);
        m_views.ReceiveSfrReply(reply);
    }
    // Starts at row 1 to pass over the header and returns the first match, or -1 when the grid
    // shows no such name.
    int RowOf(const QString& name) const
    {
        for (int row = 1; row < sfr().RowCount(); ++row) {
            if (sfr().Cell(row, CSfrModel::ColumnName) == name) {
                return row;
            }
        }
        return -1;
    }
    const CSfrModel& sfr() const { return m_views.Sfr(); }

    // Members are built in this order, so the queue and the flag exist before m_views, which
    // refers to both.
    CRecordingQueue m_queue;
    // The lambda in m_views reads this flag at each call, so a test can end the session after the
    // views are built.
    bool m_sessionActive = true;
    CRegisterViews m_views{m_queue, [this] { return m_sessionActive; }};
};

TEST_F(SfrModelTest, StartsWithHeaderAndReadOnlyEmptyRows)
{
    // One header and 111 blank rows stand before a device is chosen, the same size as the
    // flash-only grid below.
    EXPECT_EQ(112, sfr().RowCount());
    EXPECT_EQ("Register", sfr().Cell(0, 0));
    EXPECT_EQ("Value(Hex && Binary)", sfr().Cell(0, 1));
    EXPECT_EQ("Value(Dec)", sfr().Cell(0, 2));
    EXPECT_EQ("", sfr().Cell(1, 0));
    EXPECT_FALSE(sfr().IsEditable(0, 1));
    EXPECT_FALSE(sfr().IsEditable(1, 1));
    EXPECT_EQ(-1, m_views.LastPsw());
}

// Each device shows its own rows; hidden entries still own their reply characters, so every
// shown value is the one at its entry's position (the reply holds e at entry e), and the
// program counter rows show the stop address 0x1234 instead.
TEST_F(SfrModelTest, RowsFollowTheDeviceRules)
{
    struct Spot {
        int row;
        const char* name;
        int value;
    };
    const struct {
        const char* name;
        QString option;
        // The last row that carries a name; row 0 is the header, so this is also the number of
        // named rows.
        int shownRows;
        // Hidden entries do not shrink the grid, they leave blank rows at its end. ORDA has 74
        // rows below the header and hides 8 entries, which leaves 66 named rows.
        int gridRows;  // n + 2
        // The gap between row and value shows how many entries are hidden above. PSW of ZENVA21 is
        // entry 43, and five of the 43 entries before it are hidden, so it stands on row 38 + 1 =
        // 39.
        std::vector<Spot> spots;
        QStringList absent;
    } cases[] = {
        {"do80z520",
         kDo80z520,
         54,
         55,
         {{1, "P0", 0}, {2, "SP", 1}, {35, "PSW", 34}, {53, "PC_HIGH", 0x12}, {54, "PC_LOW", 0x34}},
         {}},
        {"vo80z510",
         kVo80z510,
         45,
         46,
         {{1, "P0", 0},
          {22, "PSW", 21},
          {43, "EIP", 42},
          {44, "PC_HIGH", 0x12},
          {45, "PC_LOW", 0x34}},
         {}},
        {"flash only",
         kFlashOnly,
         111,
         112,
         {{45, "P3", 44}, {76, "PSW", 75}, {110, "PC_HIGH", 0x12}, {111, "PC_LOW", 0x34}},
         {}},
        {"zenva11eva shows what ZenVA1.1 reads, without PC_LOW",
         kZenva11Eva,
         44,
         75,
         {{12, "P1", 12}, {22, "PSW", 43}, {43, "EIP", 70}, {44, "PC_HIGH", 0x12}},
         {"PC_LOW", "RFCON", "HD_ON", "P3", "P3TYPE", "EEAEN", "CLKOFF"}},
        {"zenva21 hides RFCON and the SWI_ registers",
         kZenva21,
         69,
         75,
         {{12, "P1", 12},
          {14, "HD_ON", 14},
          {39, "PSW", 43},
          {67, "EEAEN", 71},
          {69, "PC_LOW", 0x34}},
         {"RFCON", "SWI_UTC", "SWI_BUF", "SWI_CRC", "SWI_CON"}},
        {"orda shifts names up while values keep their positions",
         kOrda,
         66,
         75,
         {{12, "RFCON", 11},
          {13, "P1", 12},
          {15, "CLKOFF", 15},
          {39, "PSW", 43},
          {45, "PWMCON", 52},
          {65, "PC_HIGH", 0x12},
          {66, "PC_LOW", 0x34}},
         {"HD_ON", "ADCHL", "ADCHH", "ADCHSEL", "SWI_UTC", "SWI_BUF", "SWI_CRC", "SWI_CON"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh views for each case, so that no row of the previous device can satisfy a check.
        CRecordingQueue queue;
        CRegisterViews views(queue, [] { return false; });
        views.Sfr().SetDeviceOption(c.option);
        views.Sfr().SetProgramCounter(0x1234);
        // 120 entries are more than the largest grid needs, so no shown value comes from a missing
        // part of the reply.
        views.ReceiveSfrReply(Reply(120));
        const CSfrModel& model = views.Sfr();

        EXPECT_EQ(c.gridRows, model.RowCount());
        EXPECT_NE("", model.Cell(c.shownRows, CSfrModel::ColumnName));
        EXPECT_TRUE(model.IsEditable(c.shownRows, CSfrModel::ColumnHexBinary));
        // For devices that hide nothing this row lies one past the grid (54 + 1 equals the 55 rows
        // of DO80Z520), so reads outside the grid must give an empty, read-only cell too.
        EXPECT_EQ("", model.Cell(c.shownRows + 1, CSfrModel::ColumnName));
        EXPECT_FALSE(model.IsEditable(c.shownRows + 1, CSfrModel::ColumnHexBinary));
        for (const Spot& spot : c.spots) {
            EXPECT_EQ(spot.name, model.Cell(spot.row, CSfrModel::ColumnName)) << spot.row;
            EXPECT_EQ(QString::number(spot.value), model.Cell(spot.row, CSfrModel::ColumnDecimal))
                << spot.name;
        }
        for (int row = 1; row < model.RowCount(); ++row) {
            EXPECT_FALSE(c.absent.contains(model.Cell(row, CSfrModel::ColumnName))) << row;
        }
    }
}

TEST_F(SfrModelTest, ValueCellsShowHexWithBitsAndDecimal)
{
    // The hex digits are lower case and not padded, while the bits are padded to eight: 0 gives
    // "0x0" but "00000000b".
    Show(kDo80z520, Reply(54, {{0, 0xA5}, {1, 0x00}, {2, 0x80}}));
    const struct {
        int row;
        const char* hex;
        const char* decimal;
    } rows[] = {
        {1, "0xa5 (10100101b)", "165"},
        {2, "0x0 (00000000b)", "0"},
        {3, "0x80 (10000000b)", "128"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.hex, sfr().Cell(r.row, CSfrModel::ColumnHexBinary));
        EXPECT_EQ(r.decimal, sfr().Cell(r.row, CSfrModel::ColumnDecimal));
    }
}

TEST_F(SfrModelTest, ShortReplyReadsMissingValuesAsZeroAndRemembersTheStackPointer)
{
    // After the "+$" there is one full pair and one lone digit, and no "#" ends the text. P0 takes
    // "1A", SP takes "7", and the rows after them read zero.
    Show(kVo80z510, QStringLiteral("+$1A7"));
    EXPECT_EQ(0x1A, sfr().ValueOfSfr("P0"));
    EXPECT_EQ(7, sfr().ValueOfSfr("SP"));  // one digit left: "7"
    EXPECT_EQ(7, sfr().StackPointer());
    EXPECT_EQ("0", sfr().Cell(3, CSfrModel::ColumnDecimal));
    // The grid size follows the device, not the length of the reply.
    EXPECT_EQ(46, sfr().RowCount());
}

// Another device's rows carry no names: one row per reply character, read at the usual
// positions, and nothing can be looked up or written.
TEST_F(SfrModelTest, UnknownDeviceShowsUnnamedValues)
{
    // This option is the beginning of the known "-G ZENVA21", so a partial match must not select
    // that device.
    const QString reply = QStringLiteral("+$0A0B#00");
    Show(QStringLiteral("-G ZENVA2"), reply);
    // The size counts all nine characters, "+$" and "#00" included, which gives 9 + 2 = 11 grid
    // rows.
    EXPECT_EQ(reply.size() + 2, sfr().RowCount());
    EXPECT_EQ("", sfr().Cell(1, CSfrModel::ColumnName));
    EXPECT_EQ("10", sfr().Cell(1, CSfrModel::ColumnDecimal));
    EXPECT_EQ("11", sfr().Cell(2, CSfrModel::ColumnDecimal));
    // Row 10 is entry 9, whose characters would start at 2 + 18 = 20, far behind the end of the
    // reply.
    EXPECT_EQ("0", sfr().Cell(reply.size() + 1, CSfrModel::ColumnDecimal));
    // An empty name must not match the rows whose name cell is empty.
    EXPECT_EQ(-1, sfr().ValueOfSfr(""));
    EXPECT_EQ(-1, m_views.LastPsw());
    EXPECT_EQ(-1, m_views.SfrAddress("P0"));
}

TEST_F(SfrModelTest, WritableAddressesPerDevice)
{
    const struct {
        const char* name;
        QString option;
        const char* sfr;
        int address;
    } cases[] = {
        {"do80z520 writes all, PC_LOW too", kDo80z520, "PC_LOW", 0x01},
        {"do80z520 PWM1D", kDo80z520, "PWM1D", 0xDF},
        {"do80z520 lacks OSCICN", kDo80z520, "OSCICN", -1},
        {"vo80z510 EIP", kVo80z510, "EIP", 0xF8},
        {"vo80z510 not the PC bytes", kVo80z510, "PC_HIGH", -1},
        {"flash only FAEN", kFlashOnly, "FAEN", 0xF7},
        {"flash only not the PC bytes", kFlashOnly, "PC_LOW", -1},
        {"small page EEAEN", kZenva21, "EEAEN", 0xFF},
        {"small page I2C_MSCH", kZenva21, "I2C_MSCH", 0xA7},
        {"orda RFCON is shown but has no address", kOrda, "RFCON", -1},
        {"orda SWI_CON", kOrda, "SWI_CON", -1},
        {"zenva11eva any list D name with an address", kZenva11Eva, "P3DIR", 0xF7},
        {"names compare exactly", kDo80z520, "psw", -1},
        {"unknown device", QStringLiteral("-G PALOMIX10"), "P0", -1},
    };
    for (const auto& c : cases) {
        // No reply is fed here: the address depends on the option and the name alone, not on what
        // the grid shows.
        m_views.Sfr().SetDeviceOption(c.option);
        EXPECT_EQ(c.address, m_views.SfrAddress(c.sfr)) << c.name;
    }
}

// Lookups search only the device's first grid rows, and read the value text back up to its
// first bracket or dot.
TEST_F(SfrModelTest, ValueOfSfrReadsTheSearchedRows)
{
    const struct {
        const char* name;
        QString option;
        const char* sfr;
        int value;
    } cases[] = {
        {"do80z520 PSW", kDo80z520, "PSW", 34},
        {"do80z520 PC_LOW lies past the searched rows", kDo80z520, "PC_LOW", -1},
        {"vo80z510 EIP lies past the searched rows", kVo80z510, "EIP", -1},
        {"vo80z510 B", kVo80z510, "B", 38},
        {"orda PSW on its shifted row", kOrda, "PSW", 43},
        {"flash only not a name of its list", kFlashOnly, "RFCON", -1},
    };
    for (const auto& c : cases) {
        // With this program counter a PC_LOW row that was searched would give 0x34, so -1 proves
        // that the search stopped before it.
        Show(c.option, Reply(120), 0x1234);
        EXPECT_EQ(c.value, sfr().ValueOfSfr(c.sfr)) << c.name;
    }

    Show(kDo80z520, Reply(54));
    // Without a session the edits below change the cell text and send nothing.
    m_sessionActive = false;
    const int pswRow = RowOf("PSW");
    const struct {
        const char* text;
        int value;
    } edits[] = {{"0x1f.5", 0x1F}, {"0x1f(3)", 0x1F}, {"261f", 0x1F}, {"26", 0}};
    // The first two characters are dropped whatever they are, and the rest is read as hex: "261f"
    // leaves "1f", and "26" leaves nothing, which counts as 0.
    for (const auto& e : edits) {
        ASSERT_TRUE(m_views.Sfr().EditCell(pswRow, CSfrModel::ColumnHexBinary, e.text));
        EXPECT_EQ(e.value, sfr().ValueOfSfr("PSW")) << e.text;
    }
}

// The bank read goes where the PSW says: bank 2 for 0x10, bank 3 when there is no PSW.
TEST_F(SfrModelTest, RegisterBankReadFollowsThePsw)
{
    // Collects the text that would go to the emulator. It appends, so each case needs its own
    // sink.
    struct CSink : IFrameSink {
        void SendText(const QByteArray& text) override { m_sent += text; }
        void WriteRawByte(std::uint8_t) override {}
        QByteArray m_sent;
    };
    const struct {
        const char* name;
        QString option;
        int psw;
        QByteArray payload;
    } cases[] = {
        {"psw 0x10", kDo80z520, 0x10, "mI,0010,0008"},
        {"psw 0xE7 keeps bits 4..3", kVo80z510, 0xE7, "mI,0000,0008"},
        {"no psw", QStringLiteral("-G ZENVA2"), 0x10, "mI,0018,0008"},
    };
    for (const auto& c : cases) {
        // The entry differs because the two known devices place PSW differently. For the unknown
        // device entry 21 is set as well, but no row is named PSW, so the value is not found.
        const int pswEntry = c.option == kDo80z520 ? 34 : 21;
        Show(c.option, Reply(54, {{pswEntry, c.psw}}));
        CSink sink;
        // Bits 4..3 of the PSW are the start address of the bank. 0xE7 has both clear and gives
        // 0000, while the missing PSW, -1, has all bits set and gives 0018.
        CEmulatorProtocol(sink).Regi(m_views.LastPsw());
        EXPECT_EQ(CEmulatorProtocol::Frame(c.payload), sink.m_sent) << c.name;
    }
}

TEST_F(SfrModelTest, EditingAValueWritesItWhileASessionIsActive)
{
    const struct {
        const char* name;
        bool sessionActive;
        int column;
        // The typed text is sent unchanged from either value column, then the registers are read
        // again.
        QStringList commands;
    } cases[] = {
        {"hex column", true, CSfrModel::ColumnHexBinary, {"SetRegi,PSW,0x10", "Sfr"}},
        {"decimal column", true, CSfrModel::ColumnDecimal, {"SetRegi,PSW,0x10", "Sfr"}},
        {"name column", true, CSfrModel::ColumnName, {}},
        {"no session", false, CSfrModel::ColumnHexBinary, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before Show, so the expected list also proves that receiving a reply queues
        // nothing.
        m_queue.m_commands.clear();
        m_queue.m_dispatches = 0;
        m_sessionActive = c.sessionActive;
        Show(kDo80z520, Reply(54));
        // Looked up before the edit, since the name column case overwrites the very name searched
        // for.
        const int row = RowOf("PSW");
        // The edit succeeds and stays in the cell even when nothing is sent; the return value does
        // not tell whether a command was queued.
        EXPECT_TRUE(m_views.Sfr().EditCell(row, c.column, "0x10"));
        EXPECT_EQ("0x10", sfr().Cell(row, c.column));
        EXPECT_EQ(c.commands, m_queue.m_commands);
        // Both commands go out with a single dispatch.
        EXPECT_EQ(c.commands.isEmpty() ? 0 : 1, m_queue.m_dispatches);
    }
}

TEST_F(SfrModelTest, CellsNotWrittenByARefreshCannotBeEdited)
{
    // No reply has arrived yet, so even a row inside the grid refuses the edit.
    EXPECT_FALSE(m_views.Sfr().EditCell(1, CSfrModel::ColumnHexBinary, "0x10"));
    Show(kVo80z510, Reply(45));
    EXPECT_FALSE(m_views.Sfr().EditCell(0, CSfrModel::ColumnHexBinary, "0x10"));  // header
    // The grid has rows 0 to 45, so 46 is the first row outside it.
    EXPECT_FALSE(m_views.Sfr().EditCell(46, CSfrModel::ColumnHexBinary, "0x10"));
    EXPECT_TRUE(m_queue.m_commands.isEmpty());
    EXPECT_EQ(0, m_queue.m_dispatches);
}

TEST_F(SfrModelTest, ClearEmptiesTheCellsAndKeepsTheHeader)
{
    Show(kDo80z520, Reply(54));
    m_views.Sfr().Clear();
    EXPECT_EQ("Register", sfr().Cell(0, 0));
    EXPECT_EQ("", sfr().Cell(35, CSfrModel::ColumnName));
    EXPECT_EQ("", sfr().Cell(35, CSfrModel::ColumnHexBinary));
    EXPECT_FALSE(sfr().IsEditable(35, CSfrModel::ColumnHexBinary));
    // The PSW is looked up in the grid, so clearing the cells loses it.
    EXPECT_EQ(-1, m_views.LastPsw());
}

TEST(RegisterModelTest, ShowsTheBankFromTheReply)
{
    CRecordingQueue queue;
    CRegisterViews views(queue, [] { return true; });
    const CRegisterModel& registers = views.Registers();
    EXPECT_EQ("Regs", registers.RootText());
    ASSERT_EQ(8, registers.ChildCount());
    EXPECT_EQ("r0 ", registers.ChildText(0));
    EXPECT_EQ("r7 ", registers.ChildText(7));

    views.ReceiveRegisterReply(QStringLiteral("+$00112233445566a7#8C"));
    EXPECT_EQ("r0 = 0x00", registers.ChildText(0));
    EXPECT_EQ("r3 = 0x33", registers.ChildText(3));
    EXPECT_EQ("r7 = 0xa7", registers.ChildText(7));

    // After the "+$" the text is cut into pairs without a check for the "#": 01, 02, #0, 3. The
    // pair for r4 and the ones after it are empty.
    views.ReceiveRegisterReply(QStringLiteral("+$0102#03"));
    EXPECT_EQ("r1 = 0x02", registers.ChildText(1));
    EXPECT_EQ("r2 = 0x#0", registers.ChildText(2));  // the characters as they came
    EXPECT_EQ("r4 = 0x", registers.ChildText(4));
}

}  // namespace
