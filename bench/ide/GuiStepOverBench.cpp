// Step Over on a line with a call in Brisolt's whole window (offscreen), from the command to the
// end of the stop's refresh with every docking window shown, against rariro-sim at 57600 baud,
// divided by the wire time of the bytes exchanged (ten bit times per byte, both directions: the
// conversation never overlaps them), so 1.0 is a window and a link that add nothing to the line.
// The bytes are counted in a first session whose line runs through a relay; the steps are timed
// in a second one on the simulator's own line (the relay's hop would only add its own delay).
// Options: --steps N (default 20).
#include "devices/DeviceTable.h"
#include "ide/CBrisoltApp.h"
#include "ide/CommandIds.h"
#include "ide/gui/CBrisoltWindow.h"
#include "ide/gui/frame/CMainFrame.h"
#include "ide/gui/frame/CQtUserInterface.h"
#include "link/CCommandSequencer.h"
#include "support/StepBench.h"
#include "support/debug/SessionProgram.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

bool WaitUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// The whole window driven by its command ids, a stop seen when the status, the debugger and the
// sequencer all rest on the expected line.
class CWindowSession : public StepBench::IStepSession {
public:
    bool Open(bool counted)
    {
        qputenv("KORVAN_SYSTEM_DIR", QFile::encodeName(m_line.Path("system/")));
        QDir().mkpath(m_line.Path("system"));
        const QString port = m_line.Start("gui_stepover_bench", {}, counted);
        if (port.isEmpty()) {
            return false;
        }
        m_window = std::make_unique<CBrisoltWindow>();
        m_window->Ui().SetAnswerer([](const QString&, bool) { return true; });
        m_window->Start({});
        CBrisoltApp& app = App();
        const QString directory = m_line.Path("");
        const QString source = directory + "session.c";
        if (app.Workspace().NewWorkspace("session", directory, false) !=
                CWorkspace::CreateResult::Created ||
            !DebugTest::BuildSessionProgram(directory).isEmpty()) {
            std::fprintf(stderr, "gui_stepover_bench: cannot set up the project\n");
            return false;
        }
        app.Workspace().AddFiles({source});
        CSettingsStore& settings = app.Settings();
        settings.m_COM = port;
        settings.m_BAUDRATE = QString::number(StepBench::kBaud);
        settings.m_Device = kDo80z520DeviceOption;
        settings.m_CLOCKFINAL = "0100E1C5C7";
        settings.m_EMULROM = settings.m_EMULRAM = "0";
        settings.m_EMULCLOCK = settings.m_EMULRESET = "0";
        StepBench::ShowWatchedData(app.Views(), app.Workspace().Project());
        app.Debugger().ToggleBreakpoint(source, StepBench::CallLine() - 1);
        if (!RunToCallLine()) {
            std::fprintf(stderr, "gui_stepover_bench: the first stop did not come\n");
            return false;
        }
        return true;
    }
    bool StepOver() override
    {
        App().Commands().Execute(CommandId::StepOver);
        return StoppedOn(StepBench::LineAfterCall());
    }
    int StopLine() override { return App().Debugger().State().ExecutionLocation().lineIndex + 1; }
    bool RunToCallLine() override
    {
        App().Commands().Execute(CommandId::GoKey);
        return StoppedOn(StepBench::CallLine());
    }
    void ResetTraffic() override { m_line.ResetTraffic(); }
    StepBench::Traffic CountedTraffic() const override { return m_line.CountedTraffic(); }

private:
    CBrisoltApp& App() { return m_window->App(); }
    bool StoppedOn(int line)
    {
        CCommandSequencer& sequencer = App().Sequencer();
        return WaitUntil([&] {
            return m_window->Ui().DebugStatus() == "STOP" && App().Debugger().State().Idle() &&
                   sequencer.CurrentCommand().isEmpty() && sequencer.QueuedCommands().isEmpty() &&
                   StopLine() == line;
        });
    }

    StepBench::CSimulatorLine m_line;
    std::unique_ptr<CBrisoltWindow> m_window;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return StepBench::Run(argc, argv,
                          {"gui_stepover_bench", "gui_stepover/rariro_sim_baud_57600", "step",
                           "gui_stepover_wire_ratio", false, StepBench::Opening<CWindowSession>()});
}
