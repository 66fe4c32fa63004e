// Seeded fault trials: sessions against rariro-sim whose replies are dropped, corrupted,
// preceded by garbage, or that falls silent or hangs up. Each trial goes to a breakpoint, steps
// over a call and ends the session, pressing Stop as a user would when a stop never shows. A
// session must either end with one of the link's messages or go on correctly: never hang, crash
// or stop on a wrong line. KORVAN_FAULT_TRIALS=N runs N trials per chunk instead of 50.
#include "link/CCommandSequencer.h"
#include "support/debug/DebugStack.h"
#include "support/debug/SessionProgram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using DebugTest::CDebugStack;
using DebugTest::SessionLine;

namespace {

constexpr int kShortTimeoutMs = 300;  // reply time-out and Stop watchdog of the trials
constexpr int kStageLimitMs = 8000;   // far beyond any legitimate wait of a stage
constexpr int kUserPatienceMs = 800;  // running without a stop this long: the user presses Stop

QString FaultSpec(int seed)
{
    std::mt19937 random(static_cast<unsigned>(seed));
    const int after = 8 + static_cast<int>(random() % 60);
    switch (seed % 6) {
    case 0:
        return QStringLiteral("drop=0.08");
    case 1:
        return QStringLiteral("corrupt=0.004");
    case 2:
        return QStringLiteral("garbage=0.3");
    case 3:
        return QStringLiteral("silence=%1").arg(after);
    case 4:
        return QStringLiteral("disconnect=%1").arg(after);
    default:
        return QStringLiteral("drop=0.03,corrupt=0.002,garbage=0.1");
    }
}

class CTrial {
public:
    enum class Stage { Stopped, Ended };

    explicit CTrial(int seed) : m_seed(seed) {}

    // Empty when the trial ended acceptably; else what went wrong.
    QString Run()
    {
        const QString error = m_stack.OpenSessionWorkspace();
        if (!error.isEmpty()) {
            return error;
        }
        m_stack.link.sequencer.SetTimeouts(kShortTimeoutMs, kShortTimeoutMs);
        if (!m_stack.StartSimulator(
                {"--fault", FaultSpec(m_seed), "--seed", QString::number(m_seed)})) {
            return QStringLiteral("the simulator did not start: ") + m_stack.simulator.Output();
        }
        m_stack.ToggleBreakpointAt("/* call line */");
        m_stack.debugger.GoKey();
        QString failure = Expect(SessionLine("/* call line */"));
        if (!failure.isEmpty() || m_ended) {
            return failure;
        }
        m_stack.debugger.StepOver();
        failure = Expect(SessionLine("/* after call */"));
        if (!failure.isEmpty() || m_ended) {
            return failure;
        }
        m_stack.debugger.EndSession();
        if (!Wait([&] { return Ended(); })) {
            return QStringLiteral("Stop Debugging did not end the session");
        }
        return {};
    }

    bool EndedOnItsOwn() const { return m_ended; }
    bool UserStopped() const { return m_userStopped; }

private:
    bool Ended() const
    {
        return !m_stack.link.sequencer.WorkerRunning() && !m_stack.debugger.State().debugging;
    }
    bool Stopped() const
    {
        return m_stack.link.ui.DebugStatus() == CDebuggerState::kStatusStop &&
               m_stack.debugger.State().Idle() && m_stack.debugger.State().debugging;
    }
    bool Wait(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer running;
        bool pressedStop = false;
        while (!done()) {
            if (clock.elapsed() > kStageLimitMs) {
                return false;
            }
            const CDebuggerState& state = m_stack.debugger.State();
            if (state.running && !state.busy && state.debugging) {
                if (!running.isValid()) {
                    running.start();
                } else if (!pressedStop && running.elapsed() > kUserPatienceMs &&
                           m_stack.debugger.CanStop()) {
                    m_stack.debugger.Stop();
                    pressedStop = true;
                    m_userStopped = true;
                }
            } else {
                running.invalidate();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            QThread::usleep(300);
        }
        return true;
    }
    // Waits for the stop at `line` or the end of the session.
    QString Expect(int line)
    {
        if (!Wait([&] { return Stopped() || Ended(); })) {
            return QStringLiteral("neither stopped nor ended (status %1, busy %2, running %3)")
                .arg(m_stack.link.ui.DebugStatus())
                .arg(m_stack.debugger.State().busy.load())
                .arg(m_stack.debugger.State().running.load());
        }
        if (Ended()) {
            m_ended = true;
            const QString build = m_stack.link.ui.TabText(IUserInterface::TabBuild);
            const QString debug = m_stack.DebugText();
            const bool told = build.contains(CCommandSequencer::kCannotReceive) ||
                              build.contains(CCommandSequencer::kPortLost) ||
                              debug.contains(CCommandSequencer::kStopNotWorking);
            if (!told || m_stack.link.ui.DebugStatus() != CDebuggerState::kStatusExit) {
                return QStringLiteral("the session ended without its message");
            }
            return {};
        }
        // After a Stop the user pressed the target may rest anywhere in a line of code.
        if (!m_userStopped && m_stack.StopLine() != line) {
            return QStringLiteral("stopped at line %1 instead of %2")
                .arg(m_stack.StopLine())
                .arg(line);
        }
        return {};
    }

    int m_seed;
    CDebugStack m_stack;
    bool m_ended = false;
    bool m_userStopped = false;
};

int TrialsPerChunk()
{
    const int n = qEnvironmentVariableIntValue("KORVAN_FAULT_TRIALS");
    return n > 0 ? n : 50;
}

// KORVAN_FAULT_FIRST=K starts each chunk at its trial K (to repeat one seed).
int FirstTrial()
{
    return qEnvironmentVariableIntValue("KORVAN_FAULT_FIRST");
}

class DebuggerFaultTest : public testing::TestWithParam<int> {};

TEST_P(DebuggerFaultTest, EverySessionEndsWithItsMessageOrGoesOnCorrectly)
{
    const int trials = TrialsPerChunk();
    int ended = 0;
    int stoppedByUser = 0;
    for (int i = FirstTrial(); i < FirstTrial() + trials; ++i) {
        const int seed = GetParam() * 100000 + i + 1;
        CTrial trial(seed);
        const QString failure = trial.Run();
        EXPECT_TRUE(failure.isEmpty()) << "seed " << seed << " (" << FaultSpec(seed).toStdString()
                                       << "): " << failure.toStdString();
        ended += trial.EndedOnItsOwn() ? 1 : 0;
        stoppedByUser += trial.UserStopped() ? 1 : 0;
    }
    std::printf("%d trials: %d ended with their message, %d needed the user's Stop, %d ran "
                "through\n",
                trials, ended, stoppedByUser, trials - ended);
}

INSTANTIATE_TEST_SUITE_P(Chunks, DebuggerFaultTest, testing::Values(1, 2, 3, 4));

}  // namespace
