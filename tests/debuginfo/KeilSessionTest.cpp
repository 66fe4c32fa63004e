// A debug session of the KEIL style on rariro-sim: a program image made here, with an OMF-51 file
// describing its lines, a structure, an array and an int. The session stops on the breakpoint's
// line, and the watches show the values the program stored high byte first, as the KEIL tools
// store them.
#include "OmfWriter.h"
#include "TestEnvironment.h"
#include "debuginfo/CKeilReader.h"
#include "settings/CompilerStyle.h"
#include "support/debug/DebugStack.h"

#include <gtest/gtest.h>

using namespace OmfTest;
using DebugTest::CDebugStack;
using KorvanTest::WaitUntil;

namespace {

// Demo.c as the user has it; the object file names it "DEMO.C".
const char* const kSource = "/* demo */\n\n\n\n\n\n\n\n"
                            "void main(void) {\n"
                            "    counter = 0x1234;\n"    // 10
                            "    spot.x = 0xABCD;\n"     // 11
                            "    table[3] = 9;\n"        // 12
                            "    for (;;) counter++;\n"  // 13
                            "}\n";                       // 14
constexpr int kLoopLine = 13;

// 0000 LJMP 0020; 0020 MOV 30h,#12h; MOV 31h,#34h; MOV 38h,#0ABh; MOV 39h,#0CDh; MOV 3Dh,#09h;
// 002F INC 31h; 0031 SJMP 002F.
const QByteArray kReset = QByteArray::fromHex("020020");
const QByteArray kMain = QByteArray::fromHex("753012753134"
                                             "7538AB7539CD"
                                             "753D09"
                                             "0531"
                                             "80FC");

QByteArray ObjectFile()
{
    COmfWriter omf;
    omf.Scope(0, "DEMO")
        .Content(0, 0x0000, kReset)
        .Scope(kProcedure, "main")
        .Content(0, 0x0020, kMain)
        .Source("DEMO.C")
        .Lines(0, {{0x20, 10}, {0x26, 11}, {0x2C, 12}, {0x2F, 13}, {0x31, 14}})
        .Scope(kProcedureEnd, "main")
        .Types({MemberList({{0, kInt, "x"}, {2, kUChar, "tag"}}), StructType(3, TypeEntry(0)),
                ArrayType(4, kUChar)})
        .Symbols(kPublic, {{kData, 0x30, kInt, "counter"},
                           {kData, 0x38, TypeEntry(1), "spot"},
                           {kData, 0x3A, TypeEntry(2), "table"}});
    return omf.Bytes();
}

QByteArray HexRecord(int address, const QByteArray& data)
{
    QByteArray record;
    record += static_cast<char>(data.size());
    record += static_cast<char>(address >> 8);
    record += static_cast<char>(address & 0xFF);
    record += '\0';
    record += data;
    std::uint8_t sum = 0;
    for (char c : record) {
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    }
    record += static_cast<char>(-sum);
    return ':' + record.toHex().toUpper() + '\n';
}

class KeilSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QString directory = m_stack.m_dir.path() + u'/';
        ASSERT_EQ(m_stack.workspace.NewWorkspace("demo", directory, false),
                  CWorkspace::CreateResult::Created);
        ASSERT_TRUE(KorvanTest::WriteFile(directory + "Demo.c", kSource));
        ASSERT_TRUE(KorvanTest::WriteFile(directory + "demo.exe", ObjectFile()));
        ASSERT_TRUE(KorvanTest::WriteFile(directory + "demo.hex", HexRecord(0x0000, kReset) +
                                                                      HexRecord(0x0020, kMain) +
                                                                      ":00000001FF\n"));
        m_stack.workspace.AddFiles({directory + "Demo.c"});
        m_stack.link.UseSessionSettings();
        m_stack.link.settings.m_CompilerStyle = kStyleKeil;
        m_stack.models.SetDeviceOption(m_stack.link.settings.m_Device);
        m_stack.info.SetReader(kStyleKeil, &m_reader);
        m_stack.models.Symbols().SetSource(kStyleKeil, &m_reader);
        m_stack.models.Symbols().SetKeilTypes(&m_reader);
        ASSERT_TRUE(m_stack.StartSimulator()) << m_stack.simulator.Output().toStdString();

        m_stack.debugger.ToggleBreakpoint(directory + "Demo.c", kLoopLine - 1);
        GoToBreakpoint();
    }
    void GoToBreakpoint()
    {
        ASSERT_TRUE(m_stack.RunToStop([this] { m_stack.debugger.GoKey(); }))
            << m_stack.DebugText().toStdString();
        ASSERT_EQ(m_stack.StopLine(), kLoopLine) << m_stack.DebugText().toStdString();
    }

    CDebugStack m_stack{CDebugStack::Windows::Models};
    CKeilReader m_reader;
};

TEST_F(KeilSessionTest, StopsOnTheBreakpointsLineAndShowsTheWatches)
{
    EXPECT_EQ(m_stack.debugger.State().ExecutionLocation().programCounter, 0x2F);
    EXPECT_EQ(m_stack.debugger.State().ExecutionLocation().file, "Demo.c");

    CWatchModel& watches = m_stack.models.Watches();
    for (const char* expression : {"counter", "spot.x", "table[3]", "spot"}) {
        watches.AddWatch(QString::fromLatin1(expression), 1);
        ASSERT_TRUE(m_stack.Settled()) << expression;
    }
    EXPECT_EQ(m_stack.WatchValue("counter"), "0x1234 (00110100b) | 4660");
    EXPECT_EQ(m_stack.WatchValue("spot.x"), "0xabcd (11001101b) | 43981");
    EXPECT_EQ(m_stack.WatchValue("table[3]"), "0x9 (00001001b) | 9");
    EXPECT_EQ(m_stack.WatchValue("spot"), "0x38[] | struct");

    // Once round the loop: the low byte has grown, and every stop refreshes the watches.
    GoToBreakpoint();
    ASSERT_TRUE(m_stack.Settled());
    EXPECT_EQ(m_stack.WatchValue("counter"), "0x1235 (00110101b) | 4661");

    // A value typed into the grid is written high byte first and read back.
    ASSERT_TRUE(watches.EditValue(1, CWatchModel::ColumnHex, QStringLiteral("0x2a5")));
    ASSERT_TRUE(m_stack.Settled());
    EXPECT_EQ(m_stack.WatchValue("counter"), "0x2a5 (10100101b) | 677");
}

}  // namespace
