// `next` over a line with a call through `brisolt --dap`, from the request to the `stopped`
// event, against rariro-sim at 57600 baud, divided by the wire time of the bytes exchanged (ten
// bit times per byte, both directions: the conversation never overlaps them), so 1.0 is an
// adapter and a link that add nothing to the line. The bytes are counted in a first session whose
// line runs through a relay here; the steps are timed in a second one on the simulator's own line
// (the frames of a step are the same each time; the relay's hop would only add its own delay).
// Options: --steps N (default 20).
#include "DapBenchSession.h"

#include <QCoreApplication>

namespace {

// The adapter as an editor drives it over its pipes: `next` and `continue` requests, a stop seen
// in its `stopped` event.
class CAdapterSession : public StepBench::IStepSession {
public:
    bool Open(bool counted)
    {
        return !DapBench::LaunchToCallLine("dap_next_bench", m_line, m_client, counted).isEmpty();
    }
    bool StepOver() override
    {
        m_client.Send("next", {{"threadId", 1}});
        return Stopped();
    }
    int StopLine() override { return DapBench::StopLine(m_client); }
    bool RunToCallLine() override
    {
        m_client.Request("continue", {{"threadId", 1}});
        return Stopped();
    }
    void ResetTraffic() override { m_line.ResetTraffic(); }
    StepBench::Traffic CountedTraffic() const override { return m_line.CountedTraffic(); }
    void Finish() override
    {
        m_client.Request("disconnect");
        m_client.Finish();
    }

private:
    bool Stopped() { return DapBench::WaitStopped(m_client); }

    StepBench::CSimulatorLine m_line;
    DapTest::CDapClient m_client;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return StepBench::Run(argc, argv,
                          {"dap_next_bench", "dap_next/rariro_sim_baud_57600", "next",
                           "dap_next_wire_ratio", false, StepBench::Opening<CAdapterSession>()});
}
