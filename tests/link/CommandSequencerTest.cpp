#include "LinkStandIns.h"
#include "TestEnvironment.h"
#include "link/CCommandSequencer.h"
#include "link/CEmulatorProtocol.h"
#include "link/CMemorySerialDevice.h"
#include "link/CSerialChannel.h"
#include "link/CTargetLink.h"
#include "link/CTrafficLog.h"
#include "seam/CHeadlessUi.h"
#include "settings/CSettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace LinkTest;

namespace {

// The sequencer over an in-memory port: what DispatchNext sends is read back from the pipe.
class CommandSequencerTest : public testing::Test {
protected:
    CommandSequencerTest()
    {
        m_ui.SetOutputSink({});
        m_ui.SetErrorSink({});
        m_settings.m_COM = QStringLiteral("/dev/memory");
        UseSessionSettings(m_settings);
        m_stand.variables.m_variables = {{"counter", {0x30, 2, 1}}};
        m_stand.registers.m_sfrs = {{"ACC", 0xE0}};
        m_stand.memory.m_space = IMemoryWindow::External;
        m_sequencer.SetViews(m_stand.Views());
        m_link.SetSessionHooks(&m_stand.session);
    }
    void SetUp() override
    {
        m_source = m_dir.filePath("main.c");
        ASSERT_TRUE(KorvanTest::WriteFile(m_source, "a\nb\nc\n"));
        m_stand.lines.m_addresses = {{{"main.c", 2}, 0x0123}};
        ASSERT_TRUE(m_link.OpenPortFromSettings());
    }

    QByteArray Sent()
    {
        const QByteArray bytes = m_pipe.Written();
        m_pipe.ClearWritten();
        return bytes;
    }

    QTemporaryDir m_dir;
    QString m_source;
    CStandIns m_stand;
    CHeadlessUi m_ui;
    CSettingsStore m_settings;
    CMemorySerialDevice m_pipe;
    CTrafficLog m_log{m_ui};
    CSerialChannel m_channel{m_ui, m_pipe};
    std::atomic<int> m_buildState{0};
    CTargetLink m_link{m_channel, m_settings, m_ui, m_log, m_buildState};
    CEmulatorProtocol m_protocol{m_link, m_settings, m_ui};
    CCommandSequencer m_sequencer{m_link,
                                  m_protocol};  // its worker is stopped before the rest goes
};

TEST_F(CommandSequencerTest, QueueRules)
{
    m_sequencer.QueueCommand("WatchPointerContinue");  // into an empty queue: appended
    m_sequencer.QueueCommand("Sfr");
    m_sequencer.QueueCommand("ProcessingEnding");
    m_sequencer.QueueCommand("Regi");
    m_sequencer.QueueCommand("ProcessingEnding");
    m_sequencer.QueueCommand("WatchArrayContinue");
    EXPECT_EQ(m_sequencer.QueuedCommands(),
              (QStringList{"WatchArrayContinue", "WatchPointerContinue", "Sfr", "ProcessingEnding",
                           "Regi"}));
}

TEST_F(CommandSequencerTest, EveryNamedCommandSendsItsFrame)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("app.hex");
    ASSERT_TRUE(KorvanTest::WriteFile(image, ":0100000055AA\n:00000001FF\n"));
    m_protocol.SetTargetImagePath(image);
    m_stand.registers.m_psw = 0x08;

    const std::pair<QString, QByteArray> rows[] = {
        {"pc", "+$pc#D3"},
        {"TC", QByteArray("+$TC\x01\x00\x00\x00\x55#11", 12)},
        {"TD",
         QByteArray(
             "+$TD\x03\x00\x00\x00\x02\x00\x30\x07\x00\x30\x00\x75\x81\x5F\xC2\xAF\x80\xFE#6C",
             25)},
        {"Sfr", "+$g#67"},
        {"Regi", "+$mI,0008,0008#9E"},
        {"protocol start mI,0100,0020\r\n", "+$mI,0100,0020#91"},
        {"protocol Z0,0100 \r\n", "+$Z0,0100#77"},
        {"Display counter", "+$mI,0030,0002#93"},
        {"Break " + m_source + ":1", "+$Z0,0123#7C"},
        {"Clear" + m_source + ":2", "+$z0,0123#9C"},
        {"SetValue,counter,4660", "+$MI,0030,0002:3412#77"},
        {"SetRegi,ACC,0x5A", "+$PE0=5A#78"},
        {"MemoryWrite,256,171", "+$MX,0100,0001:ab#7C"},
        {"Hwbreaki0x30", "+$Z1I,0030#C3"},
        {"Hwbreakx256", "+$Z1X,0100#D0"},
        {"CrHwbreaki48", "+$z1I,0030#E3"},
        {"CrHwbreakx0x1234", "+$z1X,1234#F9"},
        {"SetPll", "+$pS,0100E1C5C7#18"},
        {"SetRom", "+$hROM,00#E2"},
        {"SetRam", "+$hRAM,00#D4"},
        {"SetClock", "+$hCLK,00#CE"},
        {"SetReset", "+$hRST,00#ED"},
        {"ResetAndRun", "+$I#49"},
        {"TestRST", "+$RST#F9"},
        {"Continue", "+$c#63"},
        {"Test_r", "+$r#72"},
        {"Quit", "+$k#6B"},
        {"Stepi", "+$s#73"},
        {"Stop", "+$k#6B"},
    };
    for (const auto& [command, frame] : rows) {
        m_sequencer.QueueCommand(command);
        m_sequencer.DispatchNext();
        EXPECT_EQ(Sent(), frame) << command.toStdString();
        EXPECT_EQ(m_sequencer.CurrentCommand(), command);
        EXPECT_TRUE(m_sequencer.QueuedCommands().isEmpty());
    }
    EXPECT_TRUE(m_ui.TimerArmed(IUserInterface::TimerStopWatchdog));  // armed by Stop
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug), ">Start\n>Reset\n>Stop\n");

    m_sequencer.DispatchNext();  // empty queue: nothing sent, nothing current
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(m_sequencer.CurrentCommand(), "");
}

TEST_F(CommandSequencerTest, CommandsWithNothingToSendGoStraightOn)
{
    for (const char* command :
         {"Disassemble", "Break main.c:3", "SetRegi,XYZ,1", "NoSuchCommand", "Sfr"}) {
        m_sequencer.QueueCommand(QString::fromLatin1(command).replace("main.c", m_source));
    }
    m_sequencer.DispatchNext();
    EXPECT_EQ(Sent(), "+$g#67");
    EXPECT_EQ(m_sequencer.CurrentCommand(), "Sfr");
    EXPECT_EQ(m_stand.disassembly.m_refreshes, 1);

    // TC without an image is the exception: its missing reply ends the session.
    m_protocol.SetTargetImagePath(m_dir.filePath("none.hex"));
    m_sequencer.QueueCommand("TC");
    m_sequencer.QueueCommand("Sfr");
    m_sequencer.DispatchNext();
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(m_sequencer.CurrentCommand(), "TC");
}

TEST_F(CommandSequencerTest, WatchEvaluationsBecomeTheirContinuation)
{
    m_stand.watches.m_startResult = IWatchEvaluator::Pass::Waiting;
    m_sequencer.QueueCommand("WatchPointer p->next");
    m_sequencer.QueueCommand("Sfr");
    m_sequencer.DispatchNext();
    EXPECT_EQ(m_sequencer.CurrentCommand(), "WatchPointerContinue");
    EXPECT_EQ(m_sequencer.QueuedCommands(), QStringList{"Sfr"});

    m_stand.watches.m_startResult = IWatchEvaluator::Pass::Failed;
    m_sequencer.ClearQueue();
    m_sequencer.QueueCommand("WatchArray buf[2]");
    m_sequencer.QueueCommand("WatchArrayContinue");  // goes first
    m_sequencer.QueueCommand("Regi");
    m_sequencer.DispatchNext();  // ContinueArray done, StartArray failed: straight on to Regi
    EXPECT_EQ(m_sequencer.CurrentCommand(), "Regi");
    EXPECT_EQ(m_stand.watches.Calls(),
              (QStringList{"StartPointer:p->next", "ContinueArray", "StartArray:buf[2]"}));
}

TEST_F(CommandSequencerTest, HandOversDispatchTheNextCommandOnTheUserInterfaceThread)
{
    m_sequencer.QueueCommand("ProcessingEnding");
    m_sequencer.QueueCommand("Sfr");
    m_sequencer.DispatchNext();
    EXPECT_EQ(Sent(), "+$g#67");
    EXPECT_EQ(m_sequencer.CurrentCommand(), "Sfr");
    EXPECT_EQ(m_stand.watches.Calls(), QStringList{"FinishRefresh"});
    EXPECT_EQ(m_stand.session.Events(), QStringList{"ProcessingEnding"});

    m_sequencer.QueueCommand("Test_r");
    m_ui.HandOver(IUserInterface::HandOverCommand, "SetExecuteLine");
    EXPECT_FALSE(m_stand.session.Saw("ShowExecuteLine"));  // headed by Test_r: no mark
    EXPECT_EQ(Sent(), "+$r#72");
    m_sequencer.QueueCommand("Regi");
    m_ui.HandOver(IUserInterface::HandOverCommand, "SetExecuteLine");
    EXPECT_TRUE(m_stand.session.Saw("ShowExecuteLine"));
    EXPECT_EQ(Sent(), "+$mI,0000,0008#96");
}

TEST_F(CommandSequencerTest, RoutingFollowsTheBuildState)
{
    m_sequencer.SetCurrentCommand("Sfr");
    m_buildState = 2;
    m_sequencer.RouteReply("+$OK#9A");
    m_buildState = 4 | 8;
    m_sequencer.RouteReply("+$T00#B4");
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabBuild), "+$OK#9A+$T00#B4");
    EXPECT_EQ(m_sequencer.AccumulatedReply(), "+$T00#B4");
    EXPECT_EQ(m_sequencer.CurrentCommand(), "Sfr");  // not routed
    EXPECT_TRUE(m_stand.registers.Received().isEmpty());

    m_buildState = 8;                  // run after build alone does not hold replies back
    m_sequencer.RouteReply("+$OK#9");  // incomplete: dropped, the command stays
    EXPECT_EQ(m_sequencer.CurrentCommand(), "Sfr");
    m_sequencer.RouteReply("+$8081#");
    EXPECT_EQ(m_sequencer.CurrentCommand(), "Sfr");
    m_sequencer.RouteReply("+$8081#11");
    EXPECT_EQ(m_sequencer.CurrentCommand(), "");
    EXPECT_EQ(m_stand.registers.Received(), QStringList{"Sfr:+$8081#11"});
    EXPECT_EQ(m_sequencer.AccumulatedReply(), "");
}

TEST_F(CommandSequencerTest, RepliesReachWhoeverAskedForThem)
{
    const std::tuple<QString, QString, QString> rows[] = {
        {"pc", "+$0123#C6", "pc:+$0123#C6"},
        {"Continue", "+$OK#9A", "Running"},
        {"ResetAndRun", "++$OK#9A", "Running"},
    };
    for (const auto& [command, reply, event] : rows) {
        m_sequencer.SetCurrentCommand(command);
        m_sequencer.RouteReply(reply);
        EXPECT_EQ(m_stand.session.Events().value(m_stand.session.Events().size() - 1), event);
    }
    m_sequencer.SetCurrentCommand("Continue");
    m_sequencer.RouteReply("+$E01#A6");  // not OK: the target does not run
    EXPECT_EQ(m_stand.session.Events().size(), 3);

    m_sequencer.SetCurrentCommand("Regi");
    m_sequencer.RouteReply("+$0001#91");
    m_sequencer.SetCurrentCommand("Display counter");
    m_sequencer.RouteReply("+$3412#CA");
    m_sequencer.SetCurrentCommand("WatchPointerContinue");
    m_sequencer.RouteReply("+$0040#94");
    m_sequencer.SetCurrentCommand("Stepi");  // answered, routed nowhere
    m_sequencer.RouteReply("+$T00#B4");
    EXPECT_EQ(m_stand.registers.Received(), QStringList{"Regi:+$0001#91"});
    EXPECT_EQ(m_stand.watches.Calls(),
              (QStringList{"Store:counter=3412", "ResumePointer:+$0040#94"}));
}

TEST_F(CommandSequencerTest, SixteenChunkReadGivesOneBlock)
{
    auto chunk = [](int index) {
        QByteArray hex;
        for (int i = 0; i < 32; ++i) {
            hex += QByteArray::number((index * 32 + i) & 0xFF, 16).rightJustified(2, '0').toUpper();
        }
        return "+$" + hex + "#00";
    };
    for (int i = 0; i < 16; ++i) {
        const char* word = i == 0 ? "start" : (i == 15 ? "finish" : "continue");
        m_sequencer.SetCurrentCommand(
            QStringLiteral("protocol %1 mX,%2,0020\r\n")
                .arg(word)
                .arg(QString::number(0x100 + 32 * i, 16).toUpper().rightJustified(4, u'0')));
        m_sequencer.RouteReply(QString::fromLatin1(chunk(i)));
        EXPECT_EQ(m_stand.memory.Blocks().size(), i == 15 ? 1u : 0u);
    }
    const auto blocks = m_stand.memory.Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(blocks[0][static_cast<std::size_t>(i)], i & 0xFF) << i;
    }

    // A short or broken finish fills the rest of the block with zeros.
    m_sequencer.SetCurrentCommand("protocol start mI,0000,0020");
    m_sequencer.RouteReply("+$0102zz03#00");
    m_sequencer.SetCurrentCommand("protocol finish mI,0020,0020");
    m_sequencer.RouteReply("+$#00");
    const auto broken = m_stand.memory.Blocks().back();
    EXPECT_EQ(broken[0], 1);
    EXPECT_EQ(broken[1], 2);
    EXPECT_EQ(broken[2], 0);
    EXPECT_EQ(broken[3], 0);
}

// The far side answers every frame written to the pipe from a table (default "+$OK#9A").
void AnswerFrames(CMemorySerialDevice& pipe, std::map<QByteArray, QByteArray> answers)
{
    auto pending = std::make_shared<QByteArray>();
    pipe.SetOnWrite([&pipe, pending, answers](const QByteArray& bytes) {
        *pending += bytes;
        const qsizetype hash = pending->indexOf('#');
        if (hash < 0 || pending->size() < hash + 3) {
            return;
        }
        const QByteArray payload = pending->mid(2, hash - 2);
        pending->clear();
        const auto it = answers.find(payload);
        pipe.Feed(it == answers.end() ? QByteArray("+$OK#9A") : it->second);
    });
}

TEST_F(CommandSequencerTest, StopFollowUpsNeedAnOpenWorkspace)
{
    AnswerFrames(m_pipe, {{"s", "+$T00#B4"}});
    m_stand.session.m_workspaceOpen = false;
    m_sequencer.QueueCommand("Stepi");
    m_sequencer.StartWorker();
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return m_pipe.Written() == "+$s#73"; }));
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return m_sequencer.CurrentCommand().isEmpty(); }));
    EXPECT_FALSE(KorvanTest::WaitUntil([&] { return m_pipe.Written().size() > 6; }, 100));

    m_stand.session.m_workspaceOpen = true;
    m_sequencer.AddAfterStopCommand("protocol z0,0300 \r\n");
    m_sequencer.QueueCommand("Stepi");
    m_sequencer.DispatchNext();
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return m_stand.session.Saw("pc:+$OK#9A"); }));
    EXPECT_EQ(m_pipe.Written(), "+$s#73+$s#73+$z0,0300#99+$pc#D3");
}

TEST_F(CommandSequencerTest, WorkerArmsTheReplyTimeOutForWatchReads)
{
    AnswerFrames(m_pipe, {});
    m_stand.watches.m_startResult = IWatchEvaluator::Pass::Waiting;  // the pass sent a read
    m_sequencer.QueueCommand("WatchArray buf[3]");
    m_sequencer.StartWorker();
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return m_ui.TimerArmed(IUserInterface::TimerReply); }));
    EXPECT_EQ(m_sequencer.CurrentCommand(), "WatchArrayContinue");
}

}  // namespace
