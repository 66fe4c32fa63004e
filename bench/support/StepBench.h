#pragma once

// What the step benchmarks share: the line to rariro-sim (with a relay that counts its bytes),
// the loop of timed steps over the call line of the session program, and the report that divides
// the time of a step by the wire time of its bytes. Each benchmark keeps only how it asks for a
// step and how it sees the stop.
#include "support/link/CCountingRelay.h"
#include "support/link/SimulatorProcess.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class CDebugViews;
class CProjectFile;

namespace StepBench {

// The rate of the line in every step benchmark.
constexpr int kBaud = 57600;

// What crossed the line, both directions.
struct Traffic {
    long bytes = 0;
    long framesSent = -1;  // below zero where nothing counts the frames
};

// A session stopped on the call line of the session program, as one front end drives it.
class IStepSession {
public:
    virtual ~IStepSession() = default;
    // Asks for Step Over on the call line and waits until the stop is seen; false when none came.
    virtual bool StepOver() = 0;
    // The 1-based line of session.c the last stop is on.
    virtual int StopLine() = 0;
    // Runs round the loop to the call line again; false when the stop did not come.
    virtual bool RunToCallLine() = 0;
    virtual void ResetTraffic() = 0;
    // What crossed since ResetTraffic().
    virtual Traffic CountedTraffic() const = 0;
    // Ends the session the way its front end does after the last step.
    virtual void Finish() {}
};

// rariro-sim at kBaud with a temporary directory for the run's files, its line reached directly
// or through a relay that counts the bytes (the relay's hop adds its own delay, so a timed run
// goes without it).
class CSimulatorLine {
public:
    // Starts the simulator with the extra arguments (and the relay when counted): the port the
    // session opens, empty on failure (and why is printed).
    QString Start(const char* program, const QStringList& arguments, bool counted);
    // A path in the run's temporary directory; the directory itself, with its slash, for "".
    QString Path(const QString& name) const { return m_dir.path() + '/' + name; }
    void ResetTraffic() { m_relay.ResetCount(); }
    Traffic CountedTraffic() const { return {m_relay.Bytes(), -1}; }

private:
    QTemporaryDir m_dir;
    LinkTest::CSimulatorProcess m_simulator;
    LinkTest::CCountingRelay m_relay;
};

// The 1-based lines of session.c that the steps go between.
int CallLine();
int LineAfterCall();

// What a stop refreshes besides the registers and the code: internal RAM from address 0 in the
// memory window and watches on a global, a structure member, a pointer's target and an element.
void ShowWatchedData(CDebugViews& views, CProjectFile& project);

// A session stopped on the call line; nullptr (after printing why) when that failed.
using SessionFactory = std::function<std::unique_ptr<IStepSession>(bool counted)>;

// The factory of a session class with `bool Open(bool counted)`.
template <class Session> SessionFactory Opening()
{
    return [](bool counted) -> std::unique_ptr<IStepSession> {
        auto session = std::make_unique<Session>();
        if (!session->Open(counted)) {
            return nullptr;
        }
        return session;
    };
}

struct Benchmark {
    const char* program;   // for the messages: "stepover_bench"
    const char* name;      // the Google Benchmark case
    const char* stepWord;  // what a step is called in the counters and the summary
    const char* result;    // the name of the RESULT line
    // Whether the session counts its own bytes as it is timed; if not, one session counts them
    // through the relay and a second, on the simulator's own line, is timed.
    bool countsWhileTimed;
    SessionFactory open;
};

// Runs the benchmark with `--steps N` (default 20) from the command line and prints its summary
// and RESULT line. The application object must exist. The exit code for main.
int Run(int& argc, char** argv, const Benchmark& bench);

}  // namespace StepBench
