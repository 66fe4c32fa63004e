// Where steps end, against rariro-sim running tests/fixtures/debug/steps.c as the host's SDCC
// builds it (a timer interrupt fires every 256 cycles throughout). Each step's end is checked
// against the program's own line records read straight from the .cdb text, and its stack depth
// against the stack pointer in the simulator's register list (found by the simulator's own
// list of the device's registers).
#include "server/DeviceProfiles.h"
#include "support/debug/DebugStack.h"
#include "support/link/ScriptedEmulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class DebuggerSteppingTest : public testing::Test {
protected:
    void SetUp() override { Open(QStringLiteral("-G DO80Z520")); }
    // The workspace, and the simulator serving the device the debugger is set to.
    void Open(const QString& device)
    {
        const QString error = m_stack.OpenSessionWorkspace(QStringLiteral("steps.c"));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        m_stack.link.settings.m_Device = device;
        m_stack.link.log.SetEnabled(true);
        ASSERT_TRUE(m_stack.StartSimulator({QStringLiteral("--device"), device}))
            << m_stack.simulator.Output().toStdString();
        QFile cdb(m_stack.m_dir.path() + QStringLiteral("/session.cdb"));
        ASSERT_TRUE(cdb.open(QIODevice::ReadOnly));
        m_cdb = QString::fromLatin1(cdb.readAll());
    }

    void StopAt(const char* marker)
    {
        ASSERT_TRUE(m_stack.StartAndStopAt(QString::fromLatin1(marker))) << Debug();
    }
    // One step, and the wait until the target is stopped and the windows are refreshed.
    void Step(void (CDebugger::*step)())
    {
        ASSERT_TRUE(m_stack.RunToStop([&] { (m_debugger.*step)(); }, 60000)) << Debug();
        ASSERT_TRUE(m_stack.Settled());
    }

    int Line(const char* marker) const { return m_stack.Line(QString::fromLatin1(marker)); }
    int Pc() const { return m_debugger.State().ExecutionLocation().programCounter; }
    std::string Debug() const { return m_stack.DebugText().toStdString(); }

    // The addresses of the program's line records ("L:C$session.c$<line>$...:<hex>").
    std::vector<int> LineRecordAddresses(int line) const
    {
        std::vector<int> addresses;
        const QRegularExpression record(
            QStringLiteral("^L:C\\$session\\.c\\$%1\\$[^:]*:([0-9A-Fa-f]+)$").arg(line),
            QRegularExpression::MultilineOption);
        for (auto it = record.globalMatch(m_cdb); it.hasNext();) {
            addresses.push_back(it.next().captured(1).toInt(nullptr, 16));
        }
        std::sort(addresses.begin(), addresses.end());
        return addresses;
    }
    // A global's address from its linker record ("L:G$name$0_0$0:<hex>").
    int GlobalAddress(const char* name) const
    {
        const QRegularExpression record(
            QStringLiteral("^L:G\\$%1\\$[^:]*:([0-9A-Fa-f]+)$").arg(QLatin1String(name)),
            QRegularExpression::MultilineOption);
        const auto match = record.match(m_cdb);
        return match.hasMatch() ? match.captured(1).toInt(nullptr, 16) : -1;
    }

    // SP in the register list the last refresh read.
    int StackPointer() const
    {
        const auto device = Sim::FindDevice(m_stack.link.settings.m_Device.toStdString());
        const auto& list = *device->sfrList;
        const auto sp = std::find_if(list.begin(), list.end(),
                                     [](const Sim::CSfrEntry& e) { return e.name == "SP"; });
        const int entry = static_cast<int>(sp - list.begin());
        const QStringList received = m_stack.windows.registers.Received();
        for (auto it = received.rbegin(); it != received.rend(); ++it) {
            if (it->startsWith(u"Sfr:+$")) {
                return it->mid(6 + 2 * entry, 2).toInt(nullptr, 16);
            }
        }
        return -1;
    }
    // A byte of internal RAM, read through the link's own "Display" command.
    int InternalByte(int address)
    {
        m_stack.windows.variables.m_variables[QStringLiteral("probe")] = {address, 1, 1};
        const qsizetype before = m_stack.windows.watches.Calls().size();
        m_stack.link.sequencer.QueueCommand(QStringLiteral("Display probe"));
        m_stack.link.sequencer.DispatchNext();
        QElapsedTimer clock;
        clock.start();
        while (m_stack.windows.watches.Calls().size() == before && clock.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            QThread::usleep(200);
        }
        const QString last = m_stack.windows.watches.Calls().value(before);
        return last.startsWith(u"Store:probe=") ? last.mid(12).toInt(nullptr, 16) : -1;
    }

    DebugTest::CDebugStack m_stack;
    CDebugger& m_debugger = m_stack.debugger;
    QString m_cdb;
};

TEST_F(DebuggerSteppingTest, StepOverTheLastBodyLineOfAForLoopStopsAtItsIncrement)
{
    StopAt("/* for body */");
    const int forLine = Line("/* for line */");
    // SDCC gives the for line two records: the start, and the increment after the body.
    const std::vector<int> forRecords = LineRecordAddresses(forLine);
    ASSERT_EQ(2u, forRecords.size());
    const int depth = StackPointer();

    Step(&CDebugger::StepOver);
    EXPECT_EQ(forLine, m_stack.StopLine()) << Debug();
    EXPECT_EQ(forRecords.back(), Pc());
    EXPECT_EQ(depth, StackPointer());

    // The increment, the test, then the body of the next pass.
    Step(&CDebugger::StepOver);
    EXPECT_EQ(Line("/* for body */"), m_stack.StopLine()) << Debug();
    EXPECT_EQ(LineRecordAddresses(Line("/* for body */")).front(), Pc());
}

TEST_F(DebuggerSteppingTest, StepOverARecursiveCallEndsInTheSameFrame)
{
    StopAt("/* fact recurse */");  // fact(5): the deeper calls pass the same lines first
    m_stack.ToggleBreakpointAt(QStringLiteral("/* fact recurse */"));  // off again
    const int depth = StackPointer();
    ASSERT_GT(depth, 0);

    Step(&CDebugger::StepOver);
    EXPECT_EQ(Line("/* fact product */"), m_stack.StopLine()) << Debug();
    EXPECT_EQ(LineRecordAddresses(Line("/* fact product */")).front(), Pc());
    EXPECT_EQ(depth, StackPointer());

    // The function's exit code starts on the return line: SP is lower at its end.
    Step(&CDebugger::StepOver);
    EXPECT_EQ(Line("/* fact end */"), m_stack.StopLine()) << Debug();

    // The return: on in main, the caller, at its next line.
    Step(&CDebugger::StepOver);
    EXPECT_EQ(Line("/* library call */"), m_stack.StopLine()) << Debug();
    EXPECT_LT(StackPointer(), depth);
}

TEST_F(DebuggerSteppingTest, StepIntoACallOfLibraryCodeEndsOnTheCallersNextLine)
{
    StopAt("/* library call */");
    const int depth = StackPointer();
    Step(&CDebugger::StepInto);
    EXPECT_EQ(Line("/* after library */"), m_stack.StopLine()) << Debug();
    EXPECT_EQ(LineRecordAddresses(Line("/* after library */")).front(), Pc());
    EXPECT_EQ(depth, StackPointer());
    // The library's instructions ran to their return, not one by one.
    EXPECT_FALSE(m_stack.DebugText().contains(">Current PC")) << Debug();
}

TEST_F(DebuggerSteppingTest, StepIntoAFunctionWithSourceStopsAtItsStart)
{
    StopAt("/* fact call */");
    const int depth = StackPointer();
    Step(&CDebugger::StepInto);
    EXPECT_EQ(GlobalAddress("fact"), Pc()) << Debug();
    EXPECT_EQ(depth + 2, StackPointer());  // the return address, nothing more yet
}

TEST_F(DebuggerSteppingTest, StepOverTheEntryOfAReentrantFunctionStopsAtItsFirstStatement)
{
    StopAt("/* fact call */");
    Step(&CDebugger::StepInto);
    ASSERT_EQ(GlobalAddress("fact"), Pc()) << Debug();
    // The entry's code pushes the frame pointer and makes room for the local on the stack:
    // the next line runs with a higher SP, in the same frame.
    Step(&CDebugger::StepOver);
    EXPECT_EQ(Line("/* fact test */"), m_stack.StopLine()) << Debug();
}

TEST_F(DebuggerSteppingTest, AnInterruptTakenWhileSingleSteppingRunsToItsReturn)
{
    StopAt("/* spin line */");
    const int ticks = GlobalAddress("ticks");
    const int before = InternalByte(ticks);
    ASSERT_GE(before, 0);
    Step(&CDebugger::StepInto);  // a few hundred single steps before tick() is called
    EXPECT_EQ(GlobalAddress("tick"), Pc()) << Debug();
    // The timer's routine ran meanwhile (it counts ticks) without the step stopping in it.
    EXPECT_NE(before, InternalByte(ticks));
    const QString step = m_stack.DebugText().mid(m_stack.DebugText().lastIndexOf(">Step\n"));
    EXPECT_EQ(1, step.count(QStringLiteral(">Stop at"))) << Debug();
}

TEST_F(DebuggerSteppingTest, WithTheSettingOnAStepMayEndInTheInterruptRoutine)
{
    StopAt("/* spin line */");
    m_debugger.State().stepIntoInterrupts = true;
    Step(&CDebugger::StepInto);
    EXPECT_EQ(GlobalAddress("timer0_isr"), Pc()) << Debug();
}

// Both emulator devices single-step a step into a polling loop; Stop ends it on each.
class DeviceStopTest : public DebuggerSteppingTest,
                       public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { Open(QString::fromLatin1(GetParam())); }
};

TEST_P(DeviceStopTest, StopEndsASingleSteppingStepIntoAPollingLoop)
{
    StopAt("/* poll line */");
    const QString before = m_stack.DebugText();
    m_debugger.StepInto();  // the loop waits for a flag nothing sets: single steps for good
    QThread::msleep(300);
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_debugger.CanStop());
    QElapsedTimer clock;
    clock.start();
    m_debugger.Stop();
    ASSERT_TRUE(m_stack.WaitForStop(2000)) << Debug();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(m_stack.DebugText().mid(before.size()).contains(">Step stopped\n")) << Debug();
    EXPECT_EQ(Line("/* poll line */"), m_stack.StopLine());
    EXPECT_TRUE(m_stack.Settled());
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceStopTest, testing::Values("-G DO80Z520", "-G VO80Z510"));

TEST_F(DebuggerSteppingTest, StopEndsAStepOverThatRunsThePollingLoop)
{
    StopAt("/* poll line */");
    m_debugger.StepOver();  // runs until the line is left: never
    QThread::msleep(300);
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    m_debugger.Stop();
    ASSERT_TRUE(m_stack.WaitForStop(2000)) << Debug();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(Line("/* poll line */"), m_stack.StopLine());
    // The step's temporary breakpoints were removed: the next run is not stopped by them.
    EXPECT_TRUE(m_stack.Settled());
    EXPECT_TRUE(m_stack.link.sequencer.QueuedCommands().isEmpty());
}

TEST_F(DebuggerSteppingTest, ASingleSteppingStepThatFindsNoOtherLineStopsAndSaysSo)
{
    StopAt("/* poll line */");
    Step(&CDebugger::StepInto);
    EXPECT_TRUE(m_stack.DebugText().contains(
        QString::asprintf(">Step ended: no other source line reached within %d instructions\n",
                          CDebugger::kStepInstructionLimit)))
        << Debug();
    EXPECT_EQ(Line("/* poll line */"), m_stack.StopLine());
}

TEST_F(DebuggerSteppingTest, ResetAndRunOfARunningTargetStopsItFirst)
{
    StopAt("/* after spin */");
    m_stack.ToggleBreakpointAt(QStringLiteral("/* after spin */"));  // off: Go runs for good
    m_stack.ToggleBreakpointAt(QStringLiteral("/* fill call */"));   // passed only after a reset
    m_debugger.GoKey();
    QElapsedTimer clock;
    clock.start();
    while (!m_debugger.CanStop() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    ASSERT_TRUE(m_debugger.CanResetAndRun());
    const QString before = m_stack.DebugText();
    m_debugger.ResetAndRun();
    // From the reset the program reaches the breakpoint again.
    ASSERT_TRUE(m_stack.WaitForStop(20000)) << Debug();
    EXPECT_EQ(Line("/* fill call */"), m_stack.StopLine());
    const QString reset = m_stack.DebugText().mid(before.size());
    ASSERT_GE(reset.indexOf(">Stop\n"), 0) << Debug();
    EXPECT_LT(reset.indexOf(">Stop\n"), reset.indexOf(">Reset\n")) << Debug();
    EXPECT_FALSE(reset.contains("Emulator error")) << Debug();
}

TEST_F(DebuggerSteppingTest, AnErrorReplyIsShownWithItsMeaning)
{
    StopAt("/* fill call */");
    m_stack.link.sequencer.QueueCommand(QStringLiteral("protocol Q"));
    m_stack.link.sequencer.DispatchNext();
    ASSERT_TRUE(m_stack.Settled());
    EXPECT_TRUE(m_stack.DebugText().contains(
        ">Emulator error E01: the emulator does not know the command (command protocol Q)\n"))
        << Debug();
}

TEST_F(DebuggerSteppingTest, APcWrittenThroughTheSfrWindowMovesTheExecuteLine)
{
    StopAt("/* fill call */");
    m_stack.windows.registers.m_sfrs = {{QStringLiteral("PC_HIGH"), 0x00},
                                        {QStringLiteral("PC_LOW"), 0x01}};
    const int target = LineRecordAddresses(Line("/* after library */")).front();
    m_stack.link.sequencer.QueueCommand(QString::asprintf("SetRegi,PC_HIGH,0x%x", target >> 8));
    m_stack.link.sequencer.QueueCommand(QString::asprintf("SetRegi,PC_LOW,0x%x", target & 0xFF));
    m_stack.link.sequencer.DispatchNext();
    ASSERT_TRUE(m_stack.Settled());
    EXPECT_EQ(target, Pc());
    EXPECT_EQ(Line("/* after library */"), m_stack.StopLine());
    // The target is there: a step goes on from that line.
    Step(&CDebugger::StepOver);
    EXPECT_EQ(Line("/* spin line */"), m_stack.StopLine()) << Debug();
}

}  // namespace

namespace {

// A step the emulator refuses (the chip's lock byte forbids emulation) cannot end in a stop:
// the debugger says why and is stopped again, not waiting for good.
TEST(RefusedStepTest, EndsTheStepWithTheReasonShown)
{
    DebugTest::CDebugStack stack;
    ASSERT_TRUE(stack.OpenSessionWorkspace(QStringLiteral("steps.c")).isEmpty());
    LinkTest::CScriptedEmulator emulator;
    ASSERT_TRUE(emulator.Start());
    stack.link.settings.m_COM = emulator.PortPath();
    stack.debugger.GoKey();
    const int line = stack.Line(QStringLiteral("/* fill call */"));
    const int address = stack.info.Lines().FindAddress(QStringLiteral("session.c"), line);
    ASSERT_GE(address, 0);
    emulator.SetProgramCounter(address);
    QElapsedTimer clock;
    clock.start();
    while (!stack.debugger.State().running && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    emulator.SendUnasked("+$T00#B4");
    ASSERT_TRUE(stack.WaitForStop()) << stack.DebugText().toStdString();
    ASSERT_EQ(line, stack.StopLine());

    emulator.SetAnswer("s", "+$E04#A9");
    stack.debugger.StepInto();
    ASSERT_TRUE(stack.WaitForStop()) << stack.DebugText().toStdString();
    EXPECT_TRUE(stack.DebugText().contains(">Emulator error E04: the chip's lock byte forbids "
                                           "emulation (command Stepi)\n"))
        << stack.DebugText().toStdString();
    EXPECT_FALSE(stack.debugger.Stepping());
    EXPECT_TRUE(stack.debugger.State().Idle()) << stack.DebugText().toStdString();
    EXPECT_EQ(CDebuggerState::kStatusStop, stack.link.ui.DebugStatus());
    EXPECT_TRUE(stack.debugger.CanStepInto());
}

}  // namespace
