// Step Over on a line with a call, from the command to the end of the refresh, with the watch,
// SFR, register, memory and disassembly windows all shown, against rariro-sim at 57600 baud.
// The time is divided by the wire time of every byte exchanged meanwhile (ten bit times each,
// both directions: the conversation never overlaps them), so 1.0 is a link that adds nothing to
// the line. Options: --steps N (default 20).
#include "support/StepBench.h"
#include "support/debug/DebugStack.h"
#include "support/link/CCountingSerialDevice.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

using DebugTest::CDebugStack;

namespace {

// The debugger core with its window models, counting the bytes at its own serial device.
class CCoreSession : public StepBench::IStepSession {
public:
    bool Open(bool /*counted: the device always counts*/)
    {
        const QString error = m_stack.OpenSessionWorkspace();
        if (!error.isEmpty() ||
            !m_stack.StartSimulator({"--baud", QString::number(StepBench::kBaud)})) {
            std::fprintf(stderr, "stepover_bench: %s%s\n", qPrintable(error),
                         qPrintable(m_stack.simulator.Output()));
            return false;
        }
        m_stack.models.SetRedraw([this] { m_loop.exit(0); });
        StepBench::ShowWatchedData(m_stack.models, m_stack.workspace.Project());
        m_stack.ToggleBreakpointAt("/* call line */");
        if (!RunToCallLine()) {
            std::fprintf(stderr, "stepover_bench: the first stop did not come\n");
            return false;
        }
        return true;
    }
    bool StepOver() override
    {
        m_stack.debugger.StepOver();
        return WaitForRefreshEnd();
    }
    int StopLine() override { return m_stack.StopLine(); }
    bool RunToCallLine() override
    {
        m_stack.debugger.GoKey();
        return WaitForRefreshEnd();
    }
    void ResetTraffic() override { m_device.ResetCounts(); }
    StepBench::Traffic CountedTraffic() const override
    {
        return {static_cast<long>(m_device.Bytes()), static_cast<long>(m_device.m_framesSent)};
    }

private:
    // Runs the event loop until the refresh of a stop has ended (or the limit passes).
    bool WaitForRefreshEnd(int limitMs = 10000)
    {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &m_loop, [this] { m_loop.exit(1); });
        limit.start(limitMs);
        return m_loop.exec() == 0 && m_stack.WaitForStop(1000);
    }

    LinkTest::CCountingSerialDevice m_device;
    CDebugStack m_stack{CDebugStack::Windows::Models, m_device};
    QEventLoop m_loop;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return StepBench::Run(argc, argv,
                          {"stepover_bench", "stepover/rariro_sim_baud_57600", "step",
                           "stepover_wire_ratio", true, StepBench::Opening<CCoreSession>()});
}
