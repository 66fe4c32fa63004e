// The sequencer driving a real port (the termios device on a pseudo-terminal) against a scripted
// far side that answers as the emulator does.
#include "TestEnvironment.h"
#include "support/link/LinkStack.h"
#include "support/link/LinkStandIns.h"
#include "support/link/ScriptedEmulator.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace LinkTest;
using KorvanTest::WaitUntil;

namespace {

// Joins a CLinkStack to a scripted emulator at the other end of a pseudo-terminal. The sequencer
// has a worker of its own, so the tests queue commands and then poll what the far side, the views
// and the session hooks have recorded.
class SequencerSessionTest : public testing::Test {
protected:
    SequencerSessionTest()
    {
        m_stack.UseSessionSettings();
        m_sequencer.SetViews(m_stand.Views());
        m_link.SetSessionHooks(&m_stand.session);
    }
    void SetUp() override
    {
        // The far side starts first, because the path for the COM setting comes from it.
        ASSERT_TRUE(m_peer.Start());
        m_stack.settings.m_COM = m_peer.PortPath();
        m_source = m_dir.filePath("main.c");
        ASSERT_TRUE(KorvanTest::WriteFile(m_source, "a\nb\nc\n"));
        m_stand.lines.m_addresses = {{{"main.c", 1}, 0x0123}};
        const QString image = m_dir.filePath("main.hex");
        ASSERT_TRUE(KorvanTest::WriteFile(image, ":0100000055AA\r\n:00000001FF\r\n"));
        m_stack.targetImagePath = image;
    }
    void TearDown() override
    {
        // The worker has to be finished before the members it uses are destroyed, also when a test
        // ended early on a failed assertion.
        m_sequencer.RequestStop();
        m_sequencer.WaitForWorker();
    }

    void StartSession(const QStringList& commands) { ASSERT_TRUE(m_stack.StartSession(commands)); }
    // Starts a session whose target is running.
    void StartRunning()
    {
        StartSession({"ResetAndRun"});
        ASSERT_TRUE(WaitUntil([&] { return m_stand.session.Saw("Running"); }));
    }
    // The default of ten seconds leaves room for the three-second reply time-out that some tests
    // run into.
    bool WaitForSessionEnd(int timeoutMs = 10000)
    {
        return WaitUntil([&] { return !m_sequencer.WorkerRunning(); }, timeoutMs);
    }

    CScriptedEmulator m_peer;
    QTemporaryDir m_dir;
    QString m_source;
    CStandIns m_stand;
    CLinkStack m_stack;
    // These references are bound to parts of m_stack and so have to be declared after it.
    CHeadlessUi& m_ui = m_stack.ui;
    CTrafficLog& m_log = m_stack.log;
    CTargetLink& m_link = m_stack.link;
    CCommandSequencer& m_sequencer = m_stack.sequencer;
};

// A command's reply comes in before the next frame goes out, so the payload list shows the order
// in which the queue was worked off.
TEST_F(SequencerSessionTest, SessionStartDownloadsAndConfiguresTheEmulator)
{
    CTrafficLog::DeleteFile();
    m_log.SetEnabled(true);
    StartSession({"Test_r", "TC", "TD", "TestRST", "SetPll", "SetRom", "SetRam", "SetClock",
                  "SetReset", "Break " + m_source + ":1", "Hwbreakx0x100", "ResetAndRun"});
    ASSERT_TRUE(WaitUntil([&] { return m_stand.session.Saw("Running"); }));
    EXPECT_EQ(
        m_peer.Payloads(),
        (QList<QByteArray>{"r", "TC:0100000055#11", "TD:030000000200300700300075815FC2AF80FE#6C",
                           "RST", "pS,0100E1C5C7", "hROM,00", "hRAM,00", "hCLK,00", "hRST,00",
                           "Z0,0123", "Z1X,0100", "I"}));
    // Test_r and TestRST are both in the queue, yet the tab gets this line once.
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug).count(">Reset\n"), 1);
    EXPECT_TRUE(m_ui.TabText(IUserInterface::TabDebug).contains(">Start\n"));
    EXPECT_EQ(m_ui.DebugStatus(), "RUN");
    EXPECT_TRUE(m_sequencer.WorkerRunning());
    EXPECT_TRUE(
        KorvanTest::ReadFile(CTrafficLog::Path())
            .startsWith("[S]+$r#72[R]+$OK#9A\r\n[S]+$TC#11[R]+$OK#9A\r\n[S]+$TD#6C[R]+$OK#9A\r\n"));
    m_log.SetEnabled(false);
}

// The stop reply sends the two follow-ups in the order they were added and then asks for the
// program counter. The answer to that runs m_onProgramCounter, which queues the refresh commands,
// and ProcessingEnding at their end marks the cycle as complete.
TEST_F(SequencerSessionTest, BreakpointStopRunsFollowUpsThenTheRefreshCycle)
{
    // What the debugger controller does with the stop: mark the line, then refresh the views.
    m_stand.session.m_onProgramCounter = [this](const QString&) {
        m_ui.HandOver(IUserInterface::HandOverCommand, "SetExecuteLine");
        m_sequencer.QueueCommand("Sfr");
        m_sequencer.QueueCommand("Disassemble");
        // Sixteen reads of 0x20 bytes run from 0100 to 02E0, so the last one ends at 02FF. The
        // first carries the word start and the last finish, and together they must reach the
        // memory view as one block.
        for (int i = 0; i < 16; ++i) {
            const char* word = i == 0 ? "start" : (i == 15 ? "finish" : "continue");
            m_sequencer.QueueCommand(
                QStringLiteral("protocol %1 mX,%2,0020\r\n")
                    .arg(word)
                    .arg(QString::number(0x100 + 32 * i, 16).toUpper().rightJustified(4, u'0')));
        }
        m_sequencer.QueueCommand("Regi");
        m_sequencer.QueueCommand("ProcessingEnding");
    };
    StartRunning();
    m_sequencer.SetAfterStopCommand("protocol z0,0200 \r\n");
    m_sequencer.AddAfterStopCommand("protocol z0,0300 \r\n");
    m_peer.SendUnasked("+$T00#B4");  // the target hits a breakpoint

    ASSERT_TRUE(WaitUntil([&] { return m_stand.session.Saw("ProcessingEnding"); }));
    QList<QByteArray> expected{"I", "z0,0200", "z0,0300", "pc", "g"};
    for (int i = 0; i < 16; ++i) {
        expected << "mX," +
                        QByteArray::number(0x100 + 32 * i, 16).toUpper().rightJustified(4, '0') +
                        ",0020";
    }
    expected << "mI,0000,0008";
    // Disassemble and ProcessingEnding are missing from the list, since they send no frame.
    EXPECT_EQ(m_peer.Payloads(), expected);
    EXPECT_EQ(m_stand.session.Events(),
              (QStringList{"Running", "pc:+$0123#C6", "ShowExecuteLine", "ProcessingEnding"}));
    EXPECT_EQ(m_stand.disassembly.m_refreshes, 1);
    EXPECT_EQ(m_stand.registers.Received().size(), 2);
    EXPECT_EQ(m_stand.WindowCallsOffTheirThread(), 0);

    const auto blocks = m_stand.memory.Blocks();
    ASSERT_EQ(blocks.size(), 1u);  // sixteen chunks, one 512-byte block
    for (int i = 0; i < 512; ++i) {
        // The far side answers each address with its low byte, so swapped neighbouring chunks
        // would show: byte 32 has to be 0x20, from address 0120.
        ASSERT_EQ(blocks[0][static_cast<std::size_t>(i)], (0x100 + i) & 0xFF) << i;
    }
    // Stopped and idle: the worker waits without a time-out.
    EXPECT_EQ(m_sequencer.CurrentCommand(), "");
    EXPECT_FALSE(m_ui.TimerArmed(IUserInterface::TimerReply));
    EXPECT_TRUE(m_sequencer.WorkerRunning());
}

// Stepi gets its stop reply while Sfr is still queued, so neither the stored follow-up nor a pc
// frame is sent. The wait of 200 ms gives such a third frame time to appear.
TEST_F(SequencerSessionTest, StopReplyWhileCommandsWaitQueuesNoFollowUps)
{
    m_sequencer.SetAfterStopCommand("protocol z0,0200 \r\n");
    StartSession({"Stepi", "Sfr"});
    ASSERT_TRUE(m_peer.WaitForPayloads(2));
    ASSERT_TRUE(WaitUntil([&] { return m_stand.registers.Received().size() == 1; }));
    EXPECT_FALSE(m_peer.WaitForPayloads(3, 200));
    EXPECT_EQ(m_peer.Payloads(), (QList<QByteArray>{"s", "g"}));
    EXPECT_TRUE(m_sequencer.QueuedCommands().isEmpty());
}

TEST_F(SequencerSessionTest, QuitEndsTheSessionOnItsReply)
{
    StartRunning();
    m_sequencer.QueueCommand("Quit");
    m_sequencer.DispatchNext();  // from the user-interface thread, as Stop Debugging does
    ASSERT_TRUE(WaitForSessionEnd());
    EXPECT_EQ(m_peer.Payloads(), (QList<QByteArray>{"I", "k"}));
    EXPECT_TRUE(m_stand.session.Saw("PortClosed"));
    EXPECT_FALSE(m_link.PortOpen());
    EXPECT_FALSE(m_stack.channel.Running());
    EXPECT_EQ(m_ui.DebugStatus(), "EXIT");
}

TEST_F(SequencerSessionTest, UnansweredCommandEndsTheSessionAfterThreeSeconds)
{
    CTrafficLog::DeleteFile();
    m_log.SetEnabled(true);
    // An empty answer keeps the far side silent for this payload, so the reply time-out runs out.
    // Regi, queued behind it, must not be sent.
    m_peer.SetAnswer("g", "");
    QElapsedTimer clock;
    clock.start();
    StartSession({"Sfr", "Regi"});
    ASSERT_TRUE(WaitForSessionEnd());
    EXPECT_GE(clock.elapsed(), 2800);  // frame timers are coarse: up to 5 % early
    EXPECT_EQ(m_peer.Payloads(), QList<QByteArray>{"g"});
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabBuild),
              "\n***********************************************************\n"
              "Cannot Receive From Serial Port!\r\nPlease Check Serial Port!");
    EXPECT_TRUE(KorvanTest::ReadFile(CTrafficLog::Path()).endsWith("[S]+$g#67[K]<Time out>"))
        << KorvanTest::ReadFile(CTrafficLog::Path()).toStdString();
    EXPECT_TRUE(
        m_ui.TabText(IUserInterface::TabDebug).endsWith("<Time out><Time out>"))  // tab and log
        << m_ui.TabText(IUserInterface::TabDebug).toStdString();
    EXPECT_TRUE(m_stand.session.Saw("PortClosed"));
    EXPECT_EQ(m_ui.DebugStatus(), "EXIT");
    m_log.SetEnabled(false);
}

// With "View Uart Message" off nothing is logged while the session runs, but the frames that
// led to a failure are kept and written out when it ends the session.
TEST_F(SequencerSessionTest, FailureWritesTheLastFramesWhileTheLogIsOff)
{
    CTrafficLog::DeleteFile();
    m_peer.SetAnswer("g", "");
    StartSession({"Test_r", "Sfr", "Regi"});
    ASSERT_TRUE(WaitForSessionEnd());
    const QByteArray log = KorvanTest::ReadFile(CTrafficLog::Path());
    // The kept frames have the same form as in a live log, and a closing line names the command
    // that had no reply.
    EXPECT_TRUE(log.contains("[S]+$r#72[R]+$OK#9A\r\n[S]+$g#67[K]<Time out>")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("<Session failed: no reply to Sfr>\r\n")) << log.toStdString();
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug), ">Reset\n<Time out>");  // as ever
}

// Stop has a message of its own: it goes to the DEBUG tab and the BUILD tab stays empty, whereas
// an unanswered Sfr writes to BUILD. Ending the session also clears RunAfterBuild, which brings
// the build state back to Idle.
TEST_F(SequencerSessionTest, StopWithoutAnswerEndsTheSessionAfterTwoSeconds)
{
    StartRunning();
    m_peer.SetAnswer("k", "");
    m_stack.buildState.Set(CBuildState::RunAfterBuild);
    m_sequencer.QueueCommand("Stop");
    m_sequencer.DispatchNext();
    ASSERT_TRUE(WaitForSessionEnd());
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug),
              ">Start\n>Stop\nThe command of 'stop' is not working.\nPlease check your hardware or "
              "cable!\r\n");
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabBuild), "");
    EXPECT_EQ(m_stack.buildState.Value(), CBuildState::Idle);
    EXPECT_EQ(m_ui.DebugStatus(), "EXIT");
    EXPECT_TRUE(m_stand.session.Saw("PortClosed"));
}

TEST_F(SequencerSessionTest, UnpluggedAdapterEndsTheSessionWithAMessage)
{
    // The far side hangs up once it has the Continue frame, so the sequencer is waiting for a
    // reply when the port goes away.
    m_peer.HangUpAfter("c");
    StartSession({"Continue"});
    ASSERT_TRUE(WaitForSessionEnd());
    EXPECT_TRUE(m_ui.TabText(IUserInterface::TabBuild).endsWith(CCommandSequencer::kPortLost));
    EXPECT_TRUE(m_stand.session.Saw("PortClosed"));
    EXPECT_FALSE(m_link.PortOpen());
}

}  // namespace
