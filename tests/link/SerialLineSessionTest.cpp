// Debug sessions as the line and the user make them: a program download at a real line's pace
// against rariro-sim --baud, a line that takes nothing, and sessions opened again and again by an
// ordinary user (the tests run as root, which TIOCEXCL does not keep out).
#include "TestEnvironment.h"
#include "host/CSerialPseudoTerminal.h"
#include "link/CCommandSequencer.h"
#include "link/CEmulatorProtocol.h"
#include "link/CSerialChannel.h"
#include "link/CTargetLink.h"
#include "link/CTrafficLog.h"
#include "seam/CHeadlessUi.h"
#include "settings/CSettingsStore.h"
#include "support/link/LinkStack.h"
#include "support/link/LinkStandIns.h"
#include "support/link/OrdinaryUserRun.h"
#include "support/link/SimulatorProcess.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <unistd.h>

using namespace LinkTest;
using KorvanTest::WaitUntil;

namespace {

constexpr int kBlockBytes = CCommandSequencer::kMemoryBlockBytes;

QByteArray Hex(int value, int digits)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

// Pseudo-random bytes: a record stored at the wrong address cannot read back right.
QByteArray ProgramBytes(int size)
{
    std::mt19937 random(52);
    QByteArray bytes(size, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// Intel HEX text in 16-byte data records from address 0, the form the build leaves its output in.
QByteArray HexText(const QByteArray& program)
{
    QByteArray text;
    for (int address = 0; address < program.size(); address += 16) {
        const QByteArray data = program.mid(address, 16);
        int sum = static_cast<int>(data.size()) + (address >> 8) + (address & 0xFF);
        for (const char c : data) {
            sum += static_cast<std::uint8_t>(c);
        }
        text += ':' + Hex(static_cast<int>(data.size()), 2) + Hex(address, 4) + "00" +
                data.toHex().toUpper() + Hex((0x100 - (sum & 0xFF)) & 0xFF, 2) + "\r\n";
    }
    return text + ":00000001FF\r\n";
}

// The 512 code bytes from the address in two reads (the larger fills most of a reply), handed to
// the memory window as one block.
QStringList CodeBlockRead(int address)
{
    constexpr int kFirst = kBlockBytes - 16;
    return {QStringLiteral("protocol start mC,%1,%2\r\n")
                .arg(QString::fromLatin1(Hex(address, 4)), QString::fromLatin1(Hex(kFirst, 4))),
            QStringLiteral("protocol finish mC,%1,0010\r\n")
                .arg(QString::fromLatin1(Hex(address + kFirst, 4)))};
}

QList<QByteArray> RepliesTaken(const QByteArray& log)
{
    static const QRegularExpression kReply(QStringLiteral("\\[R\\]([^\\r]*)\\r\\n"));
    QList<QByteArray> replies;
    for (const auto& m : kReply.globalMatch(QString::fromLatin1(log))) {
        replies << m.captured(1).toLatin1();
    }
    return replies;
}

class LineSessionTest : public testing::Test {
protected:
    LineSessionTest()
    {
        m_ui.SetOutputSink({});
        m_ui.SetErrorSink({});
        m_stack.UseSessionSettings();
        m_sequencer.SetViews(m_stand.Views());
        m_link.SetSessionHooks(&m_stand.session);
        CTrafficLog::DeleteFile();
    }
    void TearDown() override
    {
        m_sequencer.RequestStop();
        m_channel.Close();  // a worker still writing gives up at once
        m_sequencer.WaitForWorker();
        m_log.SetEnabled(false);
    }

    void StartSimulator(const QStringList& arguments = {})
    {
        ASSERT_TRUE(m_sim.Start(arguments)) << m_sim.Output().toStdString();
        m_settings.m_COM = m_sim.LinkPath();
    }
    void StartSession(const QStringList& commands)
    {
        ASSERT_TRUE(m_stack.StartSession(commands))
            << m_ui.TabText(IUserInterface::TabBuild).toStdString();
    }
    bool WaitForSessionEnd(int timeoutMs)
    {
        return WaitUntil([&] { return !m_sequencer.WorkerRunning(); }, timeoutMs);
    }
    // The program as a HEX file that "TC" downloads.
    void UseProgram(const QByteArray& program)
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("program.hex"));
        ASSERT_TRUE(KorvanTest::WriteFile(path, HexText(program)));
        m_stack.targetImagePath = path;
    }

    CSimulatorProcess m_sim;  // ends last, after the port is closed
    QTemporaryDir m_dir;
    CStandIns m_stand;
    LinkTest::CLinkStack m_stack;  // its sequencer's worker is stopped before the rest
    CHeadlessUi& m_ui = m_stack.ui;
    CSettingsStore& m_settings = m_stack.settings;
    CTrafficLog& m_log = m_stack.log;
    CSerialChannel& m_channel = m_stack.channel;
    CTargetLink& m_link = m_stack.link;
    CCommandSequencer& m_sequencer = m_stack.sequencer;
};

// At 9600 baud a 30 KB program takes about 40 s to go out. The reply time-out (3000 ms) must
// start when the last byte has left, not when the bytes were handed to the driver.
class SlowLineTest : public LineSessionTest {};

TEST_F(SlowLineTest, LargeProgramDownloadsAt9600BaudAndReadsBackEqual)
{
    constexpr int kProgramBytes = 30 * 1024;
    const QByteArray program = ProgramBytes(kProgramBytes);
    UseProgram(program);
    ASSERT_FALSE(HasFatalFailure());
    StartSimulator({"--baud", "9600"});
    m_settings.m_BAUDRATE = QStringLiteral("9600");
    m_log.SetEnabled(true);

    // Reading all of it back would take over a minute at this rate: the first and last blocks
    // and three between them. The download's own checksum, which the emulator checks before it
    // answers, covers every byte.
    const int lastBlock = kProgramBytes / kBlockBytes - 1;
    const QList<int> blocks{0, 17, 31, 46, lastBlock};
    QStringList commands{"Test_r", "TC"};
    for (const int block : blocks) {
        commands += CodeBlockRead(block * kBlockBytes);
    }
    StartSession(commands);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return m_stand.memory.Blocks().size() == static_cast<std::size_t>(blocks.size()) ||
                   !m_sequencer.WorkerRunning();
        },
        150000));
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabBuild), QString());
    const QList<QByteArray> replies = RepliesTaken(KorvanTest::ReadFile(CTrafficLog::Path()));
    ASSERT_GE(replies.size(), 2);
    EXPECT_EQ(replies[1], "+$OK#9A");  // the download's

    const auto read = m_stand.memory.Blocks();
    ASSERT_EQ(read.size(), static_cast<std::size_t>(blocks.size()));
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(blocks[i]);
        const QByteArray got(reinterpret_cast<const char*>(read[i].data()), kBlockBytes);
        EXPECT_EQ(got.toHex(), program.mid(blocks[i] * kBlockBytes, kBlockBytes).toHex());
    }
    EXPECT_TRUE(m_sequencer.WorkerRunning());
}

// A line without flow control that takes nothing (a stuck adapter; here a far side that never
// reads): once a write has waited its time-out the device counts as lost, the rest of the
// download is not sent after the gap, and the session ends saying so.
class StuckLineTest : public LineSessionTest {};

TEST_F(StuckLineTest, DownloadIntoALineThatTakesNothingEndsTheSessionAsALostDevice)
{
    const QByteArray program = ProgramBytes(30 * 1024);
    UseProgram(program);
    ASSERT_FALSE(HasFatalFailure());
    CSerialPseudoTerminal farSide;
    ASSERT_TRUE(farSide.Open());
    m_settings.m_COM = farSide.SlavePath();

    StartSession({"TC"});
    ASSERT_TRUE(WaitForSessionEnd(30000));
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabBuild),
              CCommandSequencer::kStarLine + CCommandSequencer::kPortLost);
    EXPECT_TRUE(m_stand.session.Saw("PortClosed"));
    EXPECT_EQ(m_ui.DebugStatus(), "EXIT");

    // What the terminal took before it was full is all that was sent.
    QByteArray received;
    for (QByteArray piece = farSide.Read(200); !piece.isEmpty(); piece = farSide.Read(200)) {
        received += piece;
    }
    EXPECT_GT(received.size(), 0);
    EXPECT_LT(received.size(), program.size());
}

// Sessions one after the other on the same port, each ending with Quit, which closes it.
class SimulatorReopenTest : public LineSessionTest {};

TEST_F(SimulatorReopenTest, EachSessionOpensThePortTheLastOneClosed)
{
    StartSimulator();
    for (int session = 1; session <= 3; ++session) {
        SCOPED_TRACE(session);
        StartSession({"Test_r", "Sfr", "Quit"});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(WaitForSessionEnd(10000));
        EXPECT_EQ(m_stand.registers.Received().size(), session);
        EXPECT_FALSE(m_link.PortOpen());
        EXPECT_EQ(m_ui.TabText(IUserInterface::TabBuild), QString());
    }
}

// The simulator session tests once more as the user "nobody", the way users run the suite: a
// port left exclusive by the last session shows only there. Run through setpriv on this very
// program; skipped where that is impossible.
TEST(UnprivilegedUserTest, SimulatorSessionsPassAsAnOrdinaryUser)
{
    const COrdinaryUserRun run = RunThisProgramAsNobody(QStringLiteral("Simulator*"));
    if (!run.skipReason.isEmpty()) {
        GTEST_SKIP() << run.skipReason.toStdString();
    }
    EXPECT_TRUE(run.normalExit);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(
        QStringLiteral("[       OK ] SimulatorReopenTest.EachSessionOpensThePortTheLastOneClosed")))
        << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("[  FAILED  ]"))) << run.output.toStdString();
}

}  // namespace
