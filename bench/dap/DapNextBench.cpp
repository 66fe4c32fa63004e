// `next` over a line with a call through `brisolt --dap`, from the request to the `stopped`
// event, against rariro-sim at 57600 baud, divided by the wire time of the bytes exchanged (ten
// bit times per byte, both directions: the conversation never overlaps them), so 1.0 is an
// adapter and a link that add nothing to the line. The bytes are counted in a first session whose
// line runs through a relay here; the steps are timed in a second one on the simulator's own line
// (the frames of a step are the same each time; the relay's hop would only add its own delay).
// Options: --steps N (default 20).
#include "DapClient.h"
#include "support/StepBench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <cstdio>

namespace {

// The adapter as an editor drives it over its pipes: `next` and `continue` requests, a stop seen
// in its `stopped` event.
class CAdapterSession : public StepBench::IStepSession {
public:
    bool Open(bool counted)
    {
        const QString project = m_line.Path("session/");
        const QString system = m_line.Path("system");
        QDir().mkpath(project);
        QDir().mkpath(system);
        // The chip of the workspace: the register reply then has the length a session really
        // reads.
        const QString port = m_line.Start("dap_next_bench", {"--device", "DO80Z520"}, counted);
        QFile::copy(KORVAN_FIXTURES "/debug/session.c", project + "session.c");
        QFile demo(KORVAN_SAMPLES "/demo/demo.tvp");
        QFile workspace(project + "session.tvp");
        QFile options(system + "/option.ini");
        if (port.isEmpty() || !demo.open(QIODevice::ReadOnly) ||
            !workspace.open(QIODevice::WriteOnly) || !options.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "dap_next_bench: cannot set up the project\n");
            return false;
        }
        workspace.write(demo.readAll().replace("1=main.c", "1=session.c"));
        workspace.close();
        options.write(QStringLiteral("[Option]\r\nBAUDRATE=%1\r\nCLOCKFINAL=0100E1C5C7\r\n"
                                     "EMULROM=0\r\nEMULRAM=0\r\nEMULCLOCK=0\r\nEMULRESET=0\r\n")
                          .arg(StepBench::kBaud)
                          .toLatin1());
        options.close();

        const int callLine = StepBench::CallLine();
        if (!m_client.Start({"--dap"}, system) ||
            !m_client.Request("initialize").value("success").toBool() ||
            !m_client
                 .Request("launch",
                          {{"workspace", project + "session.tvp"}, {"port", port}, {"build", true}},
                          120000)
                 .value("success")
                 .toBool()) {
            std::fprintf(stderr, "dap_next_bench: the launch failed\n%s",
                         qPrintable(m_client.Output()));
            return false;
        }
        m_client.Request("setBreakpoints",
                         {{"source", QJsonObject{{"path", project + "session.c"}}},
                          {"breakpoints", QJsonArray{QJsonObject{{"line", callLine}}}}});
        m_client.Request("configurationDone");
        if (!Stopped() || StopLine() != callLine) {
            std::fprintf(stderr, "dap_next_bench: the first stop did not come\n%s",
                         qPrintable(m_client.Output()));
            return false;
        }
        return true;
    }
    bool StepOver() override
    {
        m_client.Send("next", {{"threadId", 1}});
        return Stopped();
    }
    int StopLine() override
    {
        return m_client.Request("stackTrace", {{"threadId", 1}})
            .value("body")
            .toObject()
            .value("stackFrames")
            .toArray()
            .at(0)
            .toObject()
            .value("line")
            .toInt();
    }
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
    bool Stopped() { return !m_client.Event("stopped", 20000).isEmpty(); }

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
