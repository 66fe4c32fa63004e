#include "TestEnvironment.h"
#include "link/NamedCommand.h"
#include "support/link/CMemorySerialDevice.h"
#include "support/link/LinkStack.h"
#include "support/link/LinkStandIns.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>

using namespace LinkTest;

namespace {

// The sequencer over an in-memory port: what DispatchNext sends is read back from the pipe.
class CommandSequencerTest : public testing::Test {
protected:
    CommandSequencerTest()
    {
        m_stack.settings.m_COM = QStringLiteral("/dev/memory");
        m_stack.UseSessionSettings();
        m_stand.variables.m_variables = {{"counter", {0x30, 2, 1}}};
        m_stand.registers.m_sfrs = {{"ACC", 0xE0}};
        m_stand.memory.m_space = IMemoryWindow::External;
        m_sequencer.SetViews(m_stand.Views());
        m_stack.link.SetSessionHooks(&m_stand.session);
    }
    void SetUp() override
    {
        m_source = m_dir.filePath("main.c");
        ASSERT_TRUE(KorvanTest::WriteFile(m_source, "a\nb\nc\n"));
        // The table is keyed by the bare file name while the commands carry the full path in
        // m_source, so the lookup has to work across that difference.
        m_stand.lines.m_addresses = {{{"main.c", 2}, 0x0123}};
        ASSERT_TRUE(m_stack.link.OpenPortFromSettings());
        // Commands work from a copy of the settings; a test that changes settings later must take
        // the copy again for its commands to see them.
        m_stack.TakeSessionSettings();
    }

    // Reading also empties the record, so each check sees just the bytes written since the
    // previous call.
    QByteArray Sent()
    {
        const QByteArray bytes = m_pipe.Written();
        m_pipe.ClearWritten();
        return bytes;
    }

    QTemporaryDir m_dir;
    QString m_source;
    CStandIns m_stand;
    CMemorySerialDevice m_pipe;
    // Declared after m_pipe and m_stand, which it works with, so that it is destroyed before them.
    // The two references below are bound to its members and have to follow it.
    CLinkStack m_stack{m_pipe};
    CHeadlessUi& m_ui = m_stack.ui;
    CCommandSequencer& m_sequencer = m_stack.sequencer;
};

// The second ProcessingEnding is dropped because one is already queued, and WatchArrayContinue
// jumps to the front of the waiting commands. Everything else keeps its order of arrival.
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

// Each row is dispatched with no reply fed in between, so DispatchNext itself does not wait for an
// answer. In the plain text frames the check characters are the sum of the payload bytes modulo
// 256 in hexadecimal: pc gives 0x70 + 0x63 = 0xD3.
TEST_F(CommandSequencerTest, EveryNamedCommandSendsItsFrame)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("app.hex");
    // An Intel HEX file with a single data byte, 0x55 at address 0, which reappears as the last
    // payload byte of the TC frame.
    ASSERT_TRUE(KorvanTest::WriteFile(image, ":0100000055AA\n:00000001FF\n"));
    m_stack.targetImagePath = image;
    // The image path was set after SetUp made the session's copy, so the copy is taken again
    // before TC is dispatched.
    m_stack.TakeSessionSettings();
    // Bits 3 and 4 of the 8051's PSW select the register bank. 0x08 selects bank 1, whose eight
    // registers start at 0x08, hence mI,0008,0008 for Regi.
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
    // This text piles up over all rows, so adding or moving a row that writes to the DEBUG tab
    // changes the expectation.
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug), ">Start\n>Reset\n>Stop\n");

    m_sequencer.DispatchNext();  // empty queue: nothing sent, nothing current
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(m_sequencer.CurrentCommand(), "");
}

// The commands read the settings copied when the session's set-up was queued, never the store
// the user-interface thread may be changing meanwhile.
TEST_F(CommandSequencerTest, CommandsUseTheSessionsCopyOfTheSettings)
{
    // Changed after SetUp took the copy, so the first pass must still send the old ROM and PLL
    // values and the old byte order.
    m_stack.settings.m_EMULROM = QStringLiteral("1");
    m_stack.settings.m_CLOCKFINAL = QStringLiteral("0200000000");
    m_stack.settings.m_CompilerStyle = kStyleKeil;
    for (const char* command : {"SetRom", "SetPll", "SetValue,counter,4660"}) {
        m_sequencer.QueueCommand(command);
        m_sequencer.DispatchNext();
    }
    EXPECT_EQ(Sent(), "+$hROM,00#E2+$pS,0100E1C5C7#18+$MI,0030,0002:3412#77");

    m_stack.TakeSessionSettings();  // Reset and Run queues the set-up again
    for (const char* command : {"SetRom", "SetPll", "SetValue,counter,4660"}) {
        m_sequencer.QueueCommand(command);
        m_sequencer.DispatchNext();
    }
    // With the new copy the Keil byte order applies and 4660 leaves as 1234, high byte first. The
    // check characters stay 77 because a sum does not depend on the order of the digits.
    EXPECT_EQ(Sent(), "+$hROM,03#E5+$pS,0200000000#D1+$MI,0030,0002:1234#77");
}

TEST_F(CommandSequencerTest, BreakAtAddressZeroIsSentWithAWarning)
{
    m_stand.lines.m_addresses = {{{"main.c", 3}, 0x0000}};
    m_sequencer.QueueCommand("Break " + m_source + ":2");
    m_sequencer.DispatchNext();
    EXPECT_EQ(Sent(), "+$Z0,0000#76");
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug), ">Cannot Break at 0x0000\n");
    m_sequencer.QueueCommand("Clear " + m_source + ":3");
    m_sequencer.DispatchNext();
    EXPECT_EQ(Sent(), "+$z0,0000#96");
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug),
              ">Cannot Break at 0x0000\n");  // Clear warns not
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
    m_stack.targetImagePath = m_dir.filePath("none.hex");
    m_stack.TakeSessionSettings();
    m_sequencer.QueueCommand("TC");
    m_sequencer.QueueCommand("Sfr");
    m_sequencer.DispatchNext();
    // Nothing at all was written, so Sfr is held back behind TC.
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(m_sequencer.CurrentCommand(), "TC");
}

TEST_F(CommandSequencerTest, WatchEvaluationsBecomeTheirContinuation)
{
    // Waiting means the evaluation needs a reply before it can go on. The current command becomes
    // the matching Continue text, so that the reply finds its way back into the same evaluation,
    // and Sfr has to stay queued until then.
    m_stand.watches.m_startResult = IWatchEvaluator::Pass::Waiting;
    m_sequencer.QueueCommand("WatchPointer p->next");
    m_sequencer.QueueCommand("Sfr");
    m_sequencer.DispatchNext();
    EXPECT_EQ(m_sequencer.CurrentCommand(), "WatchPointerContinue");
    EXPECT_EQ(m_sequencer.QueuedCommands(), QStringList{"Sfr"});

    m_stand.watches.m_startResult = IWatchEvaluator::Pass::Failed;
    // Sfr is still queued from the first half; left there, dispatching would stop at it before
    // reaching WatchArray.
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
    // ProcessingEnding sends no frame: it finishes the watch refresh, tells the session and lets
    // the next command follow through a hand-over. That Sfr is sent after a single DispatchNext
    // shows that the headless interface ran the hand-over before the call returned.
    m_sequencer.QueueCommand("ProcessingEnding");
    m_sequencer.QueueCommand("Sfr");
    m_sequencer.DispatchNext();
    EXPECT_EQ(Sent(), "+$g#67");
    EXPECT_EQ(m_sequencer.CurrentCommand(), "Sfr");
    EXPECT_EQ(m_stand.watches.Calls(), QStringList{"FinishRefresh"});
    EXPECT_EQ(m_stand.session.Events(), QStringList{"ProcessingEnding"});

    // The queue is empty here, so first Test_r and then Regi is at its head when SetExecuteLine
    // arrives. Both are dispatched; the head decides just whether the execution line is marked.
    m_sequencer.QueueCommand("Test_r");
    m_ui.HandOver(IUserInterface::HandOverCommand, "SetExecuteLine");
    EXPECT_FALSE(m_stand.session.Saw("ShowExecuteLine"));  // headed by Test_r: no mark
    EXPECT_EQ(Sent(), "+$r#72");
    m_sequencer.QueueCommand("Regi");
    m_ui.HandOver(IUserInterface::HandOverCommand, "SetExecuteLine");
    EXPECT_TRUE(m_stand.session.Saw("ShowExecuteLine"));
    // This test leaves the PSW alone, so Regi reads bank 0 at 0000 instead of the 0008 in the
    // table of frames.
    EXPECT_EQ(Sent(), "+$mI,0000,0008#96");
}

TEST_F(CommandSequencerTest, RoutingFollowsTheBuildState)
{
    // While a compile or link runs, replies are shown as text in the BUILD tab and the current
    // command goes on waiting for its own.
    m_sequencer.SetCurrentCommand("Sfr");
    m_stack.buildState.Set(CBuildState::Compiling);
    m_sequencer.RouteReply("+$OK#9A");
    m_stack.buildState.Set(CBuildState::Linking | CBuildState::RunAfterBuild);
    m_sequencer.RouteReply("+$T00#B4");
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabBuild), "+$OK#9A+$T00#B4");
    EXPECT_EQ(m_sequencer.AccumulatedReply(), "+$T00#B4");
    EXPECT_EQ(m_sequencer.CurrentCommand(), "Sfr");  // not routed
    EXPECT_TRUE(m_stand.registers.Received().isEmpty());

    m_stack.buildState.Set(CBuildState::RunAfterBuild);  // alone it does not hold replies back
    m_sequencer.RouteReply("+$OK#9");                    // incomplete: dropped, the command stays
    EXPECT_EQ(m_sequencer.CurrentCommand(), "Sfr");
    // Two characters must follow the '#' before a reply counts as complete. A complete one ends
    // the command, reaches the register window and leaves the accumulated text empty.
    m_sequencer.RouteReply("+$8081#");
    EXPECT_EQ(m_sequencer.CurrentCommand(), "Sfr");
    m_sequencer.RouteReply("+$8081#11");
    EXPECT_EQ(m_sequencer.CurrentCommand(), "");
    EXPECT_EQ(m_stand.registers.Received(), QStringList{"Sfr:+$8081#11"});
    EXPECT_EQ(m_sequencer.AccumulatedReply(), "");
}

TEST_F(CommandSequencerTest, RepliesReachWhoeverAskedForThem)
{
    struct Row {
        const char* name;
        QString command;
        QString reply;
        QString event;
    };
    const Row rows[] = {
        {"program counter to the controller", "pc", "+$0123#C6", "pc:+$0123#C6"},
        {"OK to Continue: running", "Continue", "+$OK#9A", "Running"},
        {"OK after two acknowledgements", "ResetAndRun", "++$OK#9A", "Running"},
    };
    // SetCurrentCommand takes the place of a dispatch, since the current command is what
    // RouteReply uses to find the receiver.
    for (const Row& row : rows) {
        m_sequencer.SetCurrentCommand(row.command);
        m_sequencer.RouteReply(row.reply);
        // For an empty list, value(-1) gives an empty string, so a reply that reached nobody fails
        // the comparison instead of reading outside the list.
        EXPECT_EQ(m_stand.session.Events().value(m_stand.session.Events().size() - 1), row.event)
            << row.name;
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
    // Store gets the bare payload under the variable's name, while ResumePointer gets the whole
    // frame.
    EXPECT_EQ(m_stand.watches.Calls(),
              (QStringList{"Store:counter=3412", "ResumePointer:+$0040#94"}));
}

TEST_F(CommandSequencerTest, SixteenChunkReadGivesOneBlock)
{
    // Builds a reply of 32 bytes whose values run on from chunk to chunk: byte 12 of chunk 9 is (9
    // * 32 + 12) & 0xFF = 0x2C. A chunk stored one place off would therefore show. The check
    // characters are a fixed 00, as the subject here is how the block is put together.
    auto chunk = [](int index) {
        QByteArray hex;
        for (int i = 0; i < 32; ++i) {
            hex += QByteArray::number((index * 32 + i) & 0xFF, 16).rightJustified(2, '0').toUpper();
        }
        return "+$" + hex + "#00";
    };
    // Sixteen chunks of 0x20 bytes cover 0x100 to 0x2FF, the last one starting at 0x100 + 480 =
    // 0x2E0. The block must not be delivered before the chunk marked finish.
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
    // Decoding stops at the first pair that is not hexadecimal, so the 03 behind zz is not stored
    // either. A zero at index 2 also shows that nothing of the previous block remains, which held
    // 2 there.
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
// Frames are written by the worker and by the test's thread.
void AnswerFrames(CMemorySerialDevice& pipe, std::map<QByteArray, QByteArray> answers)
{
    struct Pending {
        std::mutex mutex;
        QByteArray bytes;
    };
    // Shared with the callback, which the pipe keeps after this function has returned.
    auto pending = std::make_shared<Pending>();
    pipe.SetOnWrite([&pipe, pending, answers](const QByteArray& bytes) {
        QByteArray payload;
        {
            std::lock_guard lock(pending->mutex);
            pending->bytes += bytes;
            const qsizetype hash = pending->bytes.indexOf('#');
            // Bytes may arrive one at a time, so a frame is collected until two characters follow
            // its '#': in +$s#73 the '#' is at index 3 and 6 bytes are needed. The payload itself
            // must not contain a '#'.
            if (hash < 0 || pending->bytes.size() < hash + 3) {
                return;
            }
            payload = pending->bytes.mid(2, hash - 2);
            pending->bytes.clear();
        }
        const auto it = answers.find(payload);
        // Fed outside the lock, because a reply can lead to another write, which enters this
        // callback again and would deadlock on the mutex.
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
    // Waited for after the frame, since the current command is also empty before the worker has
    // dispatched anything.
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return m_sequencer.CurrentCommand().isEmpty(); }));
    EXPECT_FALSE(KorvanTest::WaitUntil([&] { return m_pipe.Written().size() > 6; }, 100));

    m_stand.session.m_workspaceOpen = true;
    m_sequencer.AddAfterStopCommand("protocol z0,0300 \r\n");
    m_sequencer.QueueCommand("Stepi");
    m_sequencer.DispatchNext();
    // The pc reply is the last step of the follow-up, so once it is seen the whole sequence has
    // been written: the step, the stored after-stop command and the query for the program counter.
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return m_stand.session.Saw("pc:+$OK#9A"); }));
    EXPECT_EQ(m_pipe.Written(), "+$s#73+$s#73+$z0,0300#99+$pc#D3");
}

// What the worker does after a dispatch, and where replies go, is read from one table: each
// command text finds its own row, and the rows give the rules the sequencer is known by.
TEST(NamedCommandTableTest, EveryTextFindsItsRowAndItsRules)
{
    using Then = NamedCommand::Then;
    struct Row {
        const char* text;
        QStringView row;
        Then then;
        bool arms;
        bool routed;
    };
    // Texts that begin alike must not be confused: WatchPointerContinue has its own row although
    // it starts with WatchPointer. The starting commands do not arm the reply time-out, but their
    // Continue rows do.
    const Row rows[] = {
        {"", u"", Then::AwaitReply, false, false},
        {"pc", u"pc", Then::AwaitReply, true, true},
        {"TC", u"TC", Then::AwaitReply, true, false},
        {"Disassemble", u"Disassemble", Then::DispatchNext, false, false},
        {"Sfr", u"Sfr", Then::AwaitReply, true, true},
        {"Display p->x", u"Display", Then::AwaitReply, true, true},
        {"protocol finish mI,0000,0020", u"protocol", Then::AwaitReply, true, true},
        {"WatchPointerContinue", u"WatchPointerContinue", Then::AwaitReplyIfSent, true, true},
        {"WatchArrayContinue", u"WatchArrayContinue", Then::AwaitReplyIfSent, true, true},
        {"WatchPointer p->next", u"WatchPointer", Then::AwaitReplyIfSent, false, false},
        {"WatchArray buf[2]", u"WatchArray", Then::AwaitReplyIfSent, false, false},
        {"Break main.c:3", u"Break", Then::AwaitReplyIfSent, true, false},
        {"SetRegi,ACC,1", u"SetRegi,", Then::AwaitReplyIfSent, true, false},
        {"CrHwbreakx0x10", u"CrHwbreakx", Then::AwaitReplyIfSent, true, false},
        {"Hwbreakx16", u"Hwbreakx", Then::AwaitReplyIfSent, true, false},
        {"StepFrame", u"StepFrame", Then::AwaitReply, true, true},
        {"StepStack,07", u"StepStack,", Then::AwaitReply, true, true},
        {"PcMoved", u"PcMoved", Then::AwaitReply, true, true},
        {"ResetAndRun", u"ResetAndRun", Then::AwaitReply, true, true},
        {"Continue", u"Continue", Then::AwaitReply, true, true},
        {"Quit", u"Quit", Then::EndOnReply, true, false},
        {"ProcessingEnding", u"ProcessingEnding", Then::AwaitReply, false, false},
        {"SetRomX", u"", Then::DispatchNext, true, false},  // exact names take no suffix
    };
    for (const Row& r : rows) {
        const NamedCommand& found = NamedCommand::Find(QString::fromLatin1(r.text));
        EXPECT_EQ(found.name, r.row) << r.text;
        EXPECT_EQ(found.then, r.then) << r.text;
        EXPECT_EQ(found.armsReplyTimeout, r.arms) << r.text;
        EXPECT_EQ(found.route != nullptr, r.routed) << r.text;
    }
    // The row for the empty text and the one for unknown texts both have an empty name, so the
    // kind of match tells them apart. Split leaves the blank before the argument in place.
    EXPECT_EQ(NamedCommand::Find(u"SetRomX").match, NamedCommand::Match::Other);
    EXPECT_EQ(NamedCommand::Find(u"Display counter").Split("Display counter").argument, " counter");
}

// The windows belong to the user-interface thread: the worker's calls (a refresh, watch passes,
// SFR, register and memory replies, the PSW and the memory space) are handed over to it.
TEST_F(CommandSequencerTest, WorkerReachesTheWindowsOnlyOnTheUserInterfaceThread)
{
    AnswerFrames(m_pipe, {});
    m_stand.watches.m_startResult = IWatchEvaluator::Pass::Done;
    m_sequencer.QueueCommand("Sfr");
    m_sequencer.QueueCommand("Disassemble");
    m_sequencer.QueueCommand("Display counter");
    m_sequencer.QueueCommand("WatchArray buf[3]");
    m_sequencer.QueueCommand("MemoryWrite,256,171");
    m_sequencer.QueueCommand("protocol start mX,0100,0020");
    m_sequencer.QueueCommand("protocol finish mX,0120,0020");
    m_sequencer.QueueCommand("SetRegi,ACC,1");
    m_sequencer.QueueCommand("Regi");
    m_sequencer.StartWorker();
    // Regi is queued last and Sfr first, and the reply to SetRegi is routed nowhere, so two
    // received replies mean that the whole queue has been worked off.
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return m_stand.registers.Received().size() == 2; }));
    EXPECT_EQ(m_stand.disassembly.m_refreshes, 1);
    EXPECT_EQ(m_stand.memory.Blocks().size(), 1u);
    EXPECT_EQ(m_stand.watches.Calls(), (QStringList{"Store:counter=OK", "StartArray:buf[3]"}));
    EXPECT_EQ(m_stand.WindowCallsOffTheirThread(), 0);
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
