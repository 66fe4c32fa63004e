// Debug sessions through the real channel, protocol and sequencer against rariro-sim on a
// pseudo-terminal, with an SDCC-built program (tests/fixtures/link/pattern, see build.sh there)
// and its real line table.
#include "TestEnvironment.h"
#include "debuginfo/CDebugInfo.h"
#include "hex/IntelHex.h"
#include "support/link/LinkStack.h"
#include "support/link/LinkStandIns.h"
#include "support/link/SimulatorProcess.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace LinkTest;
using KorvanTest::WaitUntil;

namespace {

const QString kProgramDir = QStringLiteral(KORVAN_FIXTURES "/link/pattern/");
const QString kSource = kProgramDir + "pattern.c";
constexpr int kPatternAddress = 0x0100;  // where the program writes byte i as i * 7 + 3

QByteArray PatternByte(int offset)
{
    return QByteArray(1, static_cast<char>((offset * 7 + 3) & 0xFF));
}

// The line of the program that carries the marker comment (1-based), -1 without one.
int MarkedLine(const QString& marker)
{
    const QList<QByteArray> lines = KorvanTest::ReadFile(kSource).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(marker.toLatin1())) {
            return static_cast<int>(i) + 1;
        }
    }
    return -1;
}

QByteArray Hex4(int value)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

// "protocol start|continue|finish <read>" for the 512 bytes from the address, as the memory
// window asks for them.
QStringList ChunkedRead(const char* read, int address)
{
    QStringList commands;
    for (int i = 0; i < 16; ++i) {
        const char* word = i == 0 ? "start" : (i == 15 ? "finish" : "continue");
        commands
            << QStringLiteral("protocol %1 %2,%3,0020\r\n").arg(word, read, Hex4(address + 32 * i));
    }
    return commands;
}

// What the link sent and took, read back from its traffic log: the payloads of the frames sent
// (a download shows as its "TC"/"TD" header with the stream checksum) and the replies taken.
QList<QByteArray> SentPayloads(QByteArray log)
{
    static const QRegularExpression kReply(QStringLiteral("\\[R\\][^\\r]*\\r\\n"));
    static const QRegularExpression kFrame(QStringLiteral("\\+\\$([^#$]*)#"));
    QString sent = QString::fromLatin1(log).remove(kReply);
    QList<QByteArray> payloads;
    for (const auto& m : kFrame.globalMatch(sent)) {
        payloads << m.captured(1).toLatin1();
    }
    return payloads;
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

QByteArray Block(const std::array<std::uint8_t, 512>& block)
{
    return QByteArray(reinterpret_cast<const char*>(block.data()), 512);
}

// The session stand-in, with a hook that runs on the worker when the target is reported running.
class CSessionWithRunHook : public CSession {
public:
    void OnTargetRunning() override
    {
        CSession::OnTargetRunning();
        if (m_onTargetRunning) {
            m_onTargetRunning();
        }
    }
    std::function<void()> m_onTargetRunning;
};

class SimulatorSessionTest : public testing::Test {
protected:
    SimulatorSessionTest()
    {
        m_readerUi.SetOutputSink({});
        m_readerUi.SetErrorSink({});
        m_stack.UseSessionSettings();
        m_stand.memory.m_space = IMemoryWindow::External;
        LinkViews views = m_stand.Views();
        views.lines = &m_info.Lines();
        views.session = &m_session;
        views.programCounter = &m_session;
        m_sequencer.SetViews(views);
        m_link.SetSessionHooks(&m_session);
        m_stack.targetImagePath = kProgramDir + "pattern.hex";
    }
    void SetUp() override
    {
        DebugProject project;
        project.directory = kProgramDir;
        project.name = QStringLiteral("pattern");
        project.hexFileName = QStringLiteral("pattern.hex");
        project.sources = {QStringLiteral("pattern.c")};
        ASSERT_EQ(1, m_info.LoadDebugInfo(project));
        m_breakLine = MarkedLine("/* break here */");
        ASSERT_GT(m_breakLine, 0);
        m_breakAddress = m_info.Lines().FindAddress("pattern.c", m_breakLine);
        ASSERT_GT(m_breakAddress, 0);
        CTrafficLog::DeleteFile();
    }
    void TearDown() override
    {
        ReleaseHook();
        m_sequencer.RequestStop();
        m_sequencer.WaitForWorker();
        m_log.SetEnabled(false);
        m_sim.Stop();
    }

    void StartSimulator(const QStringList& arguments = {})
    {
        ASSERT_TRUE(m_sim.Start(arguments)) << m_sim.Output().toStdString();
        m_stack.settings.m_COM = m_sim.LinkPath();
    }
    void StartSession(const QStringList& commands) { ASSERT_TRUE(m_stack.StartSession(commands)); }
    void StartRunning()
    {
        StartSession({"ResetAndRun"});
        ASSERT_TRUE(WaitUntil([&] { return m_session.Saw("Running"); }));
    }
    // Dispatches from the test's (user-interface) thread, as Go, Stop and the windows do.
    void DispatchFromUi(const QStringList& commands)
    {
        for (const QString& c : commands) {
            m_sequencer.QueueCommand(c);
        }
        m_sequencer.DispatchNext();
    }
    // A hook on the worker holds it at the point under test until ReleaseHook (TearDown too).
    void HoldWorker() { m_hookReleased.wait(false); }
    void ReleaseHook()
    {
        m_hookReleased = true;
        m_hookReleased.notify_all();
    }
    bool WaitForSessionEnd(int timeoutMs = 10000)
    {
        return WaitUntil([&] { return !m_sequencer.WorkerRunning(); }, timeoutMs);
    }
    static QStringList InitialCommands()
    {
        return {"Test_r", "TC",     "TD",       "TestRST", "SetPll",
                "SetRom", "SetRam", "SetClock", "SetReset"};
    }
    // Behaves as the debugger controller does with a stop at a source line: marks the line, then
    // refreshes the SFRs, the breakpoint, the disassembly, the memory window and the registers.
    void RefreshOnProgramCounter()
    {
        m_session.m_onProgramCounter = [this](const QString&) {
            m_ui.HandOver(IUserInterface::HandOverCommand, "SetExecuteLine");
            m_sequencer.QueueCommand("Sfr");
            m_sequencer.QueueCommand(QStringLiteral("Clear %1:%2").arg(kSource).arg(m_breakLine));
            m_sequencer.QueueCommand("Disassemble");
            for (const QString& c : ChunkedRead("mX", kPatternAddress)) {
                m_sequencer.QueueCommand(c);
            }
            m_sequencer.QueueCommand("Regi");
            m_sequencer.QueueCommand("ProcessingEnding");
        };
    }
    // A session from its start to the end of the refresh after the program reached the
    // breakpoint (set one line above the marked one, which has no code).
    void RunToBreakpoint()
    {
        RefreshOnProgramCounter();
        StartSession(InitialCommands() +
                     QStringList{QStringLiteral("Break %1:%2").arg(kSource).arg(m_breakLine - 1),
                                 "ResetAndRun"});
        ASSERT_TRUE(WaitUntil([&] { return m_session.Saw("ProcessingEnding"); }))
            << m_session.Events().join(' ').toStdString();
    }

    CSimulatorProcess m_sim;  // ends last, after the port is closed
    std::atomic<bool> m_hookReleased{false};
    CStandIns m_stand;
    CSessionWithRunHook m_session;
    CHeadlessUi m_readerUi;  // the debug information's messages
    CDebugInfo m_info{m_readerUi};
    int m_breakLine = -1;
    int m_breakAddress = -1;
    CLinkStack m_stack;
    CHeadlessUi& m_ui = m_stack.ui;
    CTrafficLog& m_log = m_stack.log;
    CTargetLink& m_link = m_stack.link;
    CCommandSequencer& m_sequencer = m_stack.sequencer;
};

TEST_F(SimulatorSessionTest, InitialSequenceDownloadsTheProgramIntoCodeMemory)
{
    StartSimulator();
    m_log.SetEnabled(true);
    StartSession(InitialCommands() + ChunkedRead("mC", 0));
    ASSERT_TRUE(WaitUntil([&] { return m_stand.memory.Blocks().size() == 1; }));

    const QByteArray log = KorvanTest::ReadFile(CTrafficLog::Path());
    const QList<QByteArray> sent = SentPayloads(log);
    ASSERT_EQ(sent.size(), 9 + 16) << log.toStdString();
    EXPECT_EQ(sent.mid(0, 9), (QList<QByteArray>{"r", "TC", "TD", "RST", "pS,0100E1C5C7", "hROM,00",
                                                 "hRAM,00", "hCLK,00", "hRST,00"}));
    EXPECT_EQ(RepliesTaken(log).mid(0, 9), QList<QByteArray>(9, "+$OK#9A")) << log.toStdString();
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug).count(">Reset\n"), 1);

    ProgramImage image;
    const int highest = ReadImage(kProgramDir + "pattern.hex", image);
    ASSERT_GT(highest, 0);
    ASSERT_LT(highest, 512);
    const QByteArray expected(reinterpret_cast<const char*>(image.data()), highest + 1);
    EXPECT_EQ(Block(m_stand.memory.Blocks()[0]).left(highest + 1).toHex(), expected.toHex());
    EXPECT_TRUE(m_sequencer.WorkerRunning());
}

TEST_F(SimulatorSessionTest, BreakpointStopRunsFollowUpsAndTheRefreshCycle)
{
    StartSimulator();
    m_log.SetEnabled(true);
    // Step Over's removals of its temporary breakpoints.
    m_sequencer.SetAfterStopCommand("protocol z0," + Hex4(m_breakAddress) + " \r\n");
    m_sequencer.AddAfterStopCommand("protocol z1X,0100 \r\n");
    RunToBreakpoint();
    ASSERT_FALSE(HasFatalFailure());

    const QByteArray address = Hex4(m_breakAddress);
    const QByteArray pcReply = CEmulatorProtocol::Frame(address);
    EXPECT_EQ(m_session.Events(), (QStringList{"Running", "pc:" + QString::fromLatin1(pcReply),
                                               "ShowExecuteLine", "ProcessingEnding"}));

    // After the stop: the after-stop commands in order, then "pc", then one read per window.
    const QByteArray log = KorvanTest::ReadFile(CTrafficLog::Path());
    QList<QByteArray> sent = SentPayloads(log);
    ASSERT_GE(sent.size(), 11);
    EXPECT_EQ(sent.mid(9, 2), (QList<QByteArray>{"Z0," + address, "I"}));
    QList<QByteArray> expected{"z0," + address, "z1X,0100", "pc", "g", "z0," + address};
    for (int i = 0; i < 16; ++i) {
        expected << "mX," + Hex4(kPatternAddress + 32 * i) + ",0020";
    }
    expected << "mI,0000,0008";
    EXPECT_EQ(sent.mid(11), expected) << log.toStdString();

    const QStringList views = m_stand.registers.Received();
    ASSERT_EQ(views.size(), 2);
    EXPECT_TRUE(views[0].startsWith("Sfr:+$")) << views[0].toStdString();
    EXPECT_TRUE(
        QRegularExpression("^Regi:\\+\\$[0-9A-F]{16}#[0-9A-F]{2}$").match(views[1]).hasMatch())
        << views[1].toStdString();
    EXPECT_EQ(m_stand.disassembly.m_refreshes, 1);
    EXPECT_EQ(m_stand.WindowCallsOffTheirThread(), 0);
    const auto blocks = m_stand.memory.Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    QByteArray pattern;
    for (int i = 0; i < 512; ++i) {
        pattern += PatternByte(i);
    }
    EXPECT_EQ(Block(blocks[0]).toHex(), pattern.toHex());

    // Stopped and idle: nothing outstanding, no time-out armed, the session goes on.
    EXPECT_EQ(m_sequencer.CurrentCommand(), "");
    EXPECT_FALSE(m_ui.TimerArmed(IUserInterface::TimerReply));
    EXPECT_TRUE(m_sequencer.WorkerRunning());
}

TEST_F(SimulatorSessionTest, ChunkedReadGivesTheMemoryAfterSingleByteWrites)
{
    StartSimulator();
    RunToBreakpoint();
    ASSERT_FALSE(HasFatalFailure());
    // Stopped: typing into the memory window writes bytes, then the window reads back.
    const std::map<int, int> writes{{0, 0xAB}, {0x1F, 0x00}, {0x20, 0x5A}, {0x1FF, 0xFF}};
    QStringList commands;
    for (const auto& [offset, value] : writes) {
        commands << QStringLiteral("MemoryWrite,%1,%2").arg(kPatternAddress + offset).arg(value);
    }
    DispatchFromUi(commands + ChunkedRead("mX", kPatternAddress));
    ASSERT_TRUE(WaitUntil([&] { return m_stand.memory.Blocks().size() == 2; }));

    QByteArray expected;
    for (int i = 0; i < 512; ++i) {
        expected +=
            writes.contains(i) ? QByteArray(1, static_cast<char>(writes.at(i))) : PatternByte(i);
    }
    EXPECT_EQ(Block(m_stand.memory.Blocks()[1]).toHex(), expected.toHex());
    EXPECT_TRUE(m_sequencer.WorkerRunning());
}

TEST_F(SimulatorSessionTest, QuitEndsTheSessionAndFreesThePort)
{
    StartSimulator();
    m_log.SetEnabled(true);
    StartRunning();
    DispatchFromUi({"Quit"});  // Stop Debugging while the target runs
    ASSERT_TRUE(WaitForSessionEnd());
    const QByteArray log = KorvanTest::ReadFile(CTrafficLog::Path());
    EXPECT_EQ(SentPayloads(log), (QList<QByteArray>{"I", "k"}));
    EXPECT_FALSE(log.contains("$T00")) << log.toStdString();  // the stop reply is not taken
    EXPECT_TRUE(m_session.Saw("PortClosed"));
    EXPECT_FALSE(m_link.PortOpen());
    EXPECT_FALSE(m_stack.channel.Running());
    EXPECT_EQ(m_ui.DebugStatus(), "EXIT");

    // The next session opens the same port and is answered.
    StartSession({"Test_r", "Sfr"});
    ASSERT_TRUE(WaitUntil([&] { return m_stand.registers.Received().size() == 1; }));
    EXPECT_TRUE(m_sequencer.WorkerRunning());
}

// Stop Debugging the moment the target is reported running, before the worker has gone back to
// waiting: the worker must not take Quit's place as the command whose reply is awaited.
TEST_F(SimulatorSessionTest, QuitRightAsTheTargetRunsEndsTheSession)
{
    StartSimulator();
    m_log.SetEnabled(true);
    m_session.m_onTargetRunning = [this] { HoldWorker(); };
    StartSession({"ResetAndRun"});
    ASSERT_TRUE(WaitUntil([&] { return m_session.Saw("Running"); }));
    DispatchFromUi({"Quit"});
    ReleaseHook();
    ASSERT_TRUE(WaitForSessionEnd());
    EXPECT_EQ(SentPayloads(KorvanTest::ReadFile(CTrafficLog::Path())),
              (QList<QByteArray>{"I", "k"}));
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabBuild), "");
}

TEST_F(SimulatorSessionTest, UnansweredCommandEndsTheSession)
{
    StartSimulator({"--fault", "silence=2"});
    QElapsedTimer clock;
    clock.start();
    StartSession({"Test_r", "TestRST", "Sfr", "Regi"});
    ASSERT_TRUE(WaitForSessionEnd());
    EXPECT_GE(clock.elapsed(), 2800);  // frame timers are coarse: up to 5 % early
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabBuild),
              "\n***********************************************************\n"
              "Cannot Receive From Serial Port!\r\nPlease Check Serial Port!");
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug), ">Reset\n<Time out>");
    EXPECT_EQ(m_sequencer.QueuedCommands(), QStringList{"Regi"});
    EXPECT_TRUE(m_stand.registers.Received().isEmpty());
    EXPECT_TRUE(m_session.Saw("PortClosed"));
    EXPECT_EQ(m_ui.DebugStatus(), "EXIT");
}

TEST_F(SimulatorSessionTest, UnansweredStopEndsTheSession)
{
    StartSimulator({"--fault", "silence=1"});
    StartRunning();
    m_stack.buildState.Set(CBuildState::RunAfterBuild);
    QElapsedTimer clock;
    clock.start();
    DispatchFromUi({"Stop"});
    ASSERT_TRUE(WaitForSessionEnd());
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug),
              ">Start\n>Stop\nThe command of 'stop' is not working.\nPlease check your hardware or "
              "cable!\r\n");
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabBuild), "");
    EXPECT_EQ(m_stack.buildState.Value(), CBuildState::Idle);
    EXPECT_EQ(m_ui.DebugStatus(), "EXIT");
    EXPECT_TRUE(m_session.Saw("PortClosed"));
    EXPECT_FALSE(m_link.PortOpen());
}

// The simulator going away mid-session is a lost device, whether a command is outstanding (the
// line dropped by its fault option right after an answer) or the target runs (the simulator
// killed): the session ends at once with its message, not by a time-out.
struct LossCase {
    const char* name;
    QStringList simulatorArguments;
    bool killWhileRunning;
};

void PrintTo(const LossCase& c, std::ostream* os)
{
    *os << c.name;
}

class SimulatorLossTest : public SimulatorSessionTest,
                          public testing::WithParamInterface<LossCase> {};

TEST_P(SimulatorLossTest, EndsTheSessionAsALostDevice)
{
    StartSimulator(GetParam().simulatorArguments);
    StartSession({"Test_r", "Sfr", "ResetAndRun"});
    if (GetParam().killWhileRunning) {
        ASSERT_TRUE(WaitUntil([&] { return m_session.Saw("Running"); }));
        m_sim.Kill();
    }
    ASSERT_TRUE(WaitForSessionEnd());
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabBuild),
              CCommandSequencer::kStarLine + CCommandSequencer::kPortLost);
    EXPECT_FALSE(m_ui.TabText(IUserInterface::TabDebug).contains(CCommandSequencer::kTimeOut));
    EXPECT_TRUE(m_session.Saw("PortClosed"));
    EXPECT_FALSE(m_link.PortOpen());
    EXPECT_EQ(m_ui.DebugStatus(), "EXIT");
}

INSTANTIATE_TEST_SUITE_P(
    Simulator, SimulatorLossTest,
    testing::Values(LossCase{"LineDroppedAfterSecondAnswer", {"--fault", "disconnect=2"}, false},
                    LossCase{"KilledWhileTargetRuns", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
