// A Classic-style program debugged on rariro-sim: counter.c's code (counter.asm, assembled by
// SDCC's assembler) with its stabs in an ELF file (counter.s, assembled by the GNU assembler),
// read by the ELF/stabs reader that the session start runs for compiler style 1.
#include "StabsFixture.h"
#include "TestEnvironment.h"
#include "debuginfo/CElfStabsReader.h"
#include "support/debug/DebugStack.h"

#include <QFile>

#include <gtest/gtest.h>

using DebugTest::CDebugStack;
using KorvanTest::WaitUntil;

namespace {

const QString kSource = QStringLiteral(KORVAN_FIXTURES "/debuginfo/stabs/counter.c");

// The 1-based line of counter.c that holds the text.
int LineOf(const QString& text)
{
    const QList<QByteArray> lines = KorvanTest::ReadFile(kSource).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(text.toLatin1())) {
            return static_cast<int>(i) + 1;
        }
    }
    return -1;
}

class StabsSession : public testing::Test {
protected:
    void SetUp() override
    {
        const QString dir = m_stack.m_dir.path() + "/";
        ASSERT_EQ(CWorkspace::CreateResult::Created,
                  m_stack.workspace.NewWorkspace("counter", dir, false));
        ASSERT_TRUE(QFile::copy(kSource, dir + "counter.c"));
        ASSERT_EQ("", StabsTest::AssembleStabs("counter", dir, "counter.exe").toStdString());
        ASSERT_EQ("", StabsTest::Assemble8051("counter", dir, "counter.hex").toStdString());
        m_stack.workspace.AddFiles({dir + "counter.c"});

        m_stack.link.UseSessionSettings();
        m_stack.link.settings.m_CompilerStyle = kStyleClassic;
        m_stack.models.SetDeviceOption(m_stack.link.settings.m_Device);
        m_stack.info.SetReader(kStyleClassic, &m_reader);
        m_stack.models.SetSymbolSource(kStyleClassic, &m_reader);
        m_reader.SetStackPointer(
            [this] { return m_stack.models.Registers().Sfr().StackPointer(); });
        ASSERT_TRUE(m_stack.StartSimulator()) << m_stack.simulator.Output().toStdString();

        m_stack.debugger.ToggleBreakpoint(dir + "counter.c", LineOf("/* stop here */") - 1);
        Run([&] { m_stack.debugger.GoKey(); });
        ASSERT_EQ(LineOf("/* stop here */"), m_stack.StopLine());
    }
    // Runs a debugger command and waits for the stop it ends in and the refreshes after it.
    void Run(const std::function<void()>& command)
    {
        ASSERT_TRUE(m_stack.RunToStop(command)) << m_stack.DebugText().toStdString();
        ASSERT_TRUE(m_stack.Settled());
    }

    CElfStabsReader m_reader;  // outlives the stack, whose worker looks symbols up
    CDebugStack m_stack{CDebugStack::Windows::Models};
};

TEST_F(StabsSession, StopsOnTheLineAndShowsWatches)
{
    EXPECT_EQ(0x010E, m_stack.debugger.State().ExecutionLocation().programCounter);
    EXPECT_EQ("counter.c", m_stack.debugger.State().ExecutionLocation().file);

    CWatchModel& watches = m_stack.models.Watches();
    for (const char* expression : {"counter", "step", "seed", "nothing"}) {
        watches.AddWatch(QString::fromLatin1(expression), 1);
        ASSERT_TRUE(m_stack.Settled());
    }
    // counter = 0x5A + 1; the parameter lies below the return address (SP = 0x43).
    EXPECT_EQ("0x5b (01011011b) | 91", m_stack.WatchValue("counter"));
    EXPECT_EQ("0x3 (00000011b) | 3", m_stack.WatchValue("step"));
    EXPECT_EQ("0x5a (01011010b) | 90", m_stack.WatchValue("seed"));
    EXPECT_EQ("?? | ??", m_stack.WatchValue("nothing"));

    // The next stop on the same line refreshes them.
    Run([&] { m_stack.debugger.GoKey(); });
    EXPECT_EQ(LineOf("/* stop here */"), m_stack.StopLine());
    EXPECT_EQ("0x5c (01011100b) | 92", m_stack.WatchValue("counter"));
}

TEST_F(StabsSession, StepOverFollowsTheLinesOfTheStabs)
{
    Run([&] { m_stack.debugger.StepOver(); });
    EXPECT_EQ(LineOf("/* stop here */") + 1, m_stack.StopLine());  // the loop's end
    Run([&] { m_stack.debugger.StepOver(); });
    EXPECT_EQ(LineOf("counter++;"), m_stack.StopLine());  // back at the loop's start
}

}  // namespace
