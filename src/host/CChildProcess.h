#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace Host {

// How a run of a child program ended.
struct ChildOutcome {
    enum class Kind {
        Finished,       // ran and exited; exitCode holds its status
        NotFound,       // no executable file of that name
        FailedToStart,  // found, but the system refused to start it (reason in error)
        Crashed,        // ended by a signal
        Cancelled       // ended by Cancel
    };
    Kind kind = Kind::Finished;
    int exitCode = 0;
    QString error;
};

// The program a command names, as a batch interpreter looks it up: a name with a directory part
// relative to workingDirectory (or absolute), a bare name on PATH only (never from the working
// directory, which holds the user's files). Empty when no executable regular file is found.
QString FindProgram(const QString& name, const QString& workingDirectory);

// Runs outside programs as child processes: never through a shell, so arguments are passed as
// data whatever characters they hold. Each run gets its own process group, so Cancel also ends
// the programs the child started itself (a compiler driver's preprocessor and assembler).
//
// Thread rules: Run blocks the thread that calls it (a worker, never the user-interface thread)
// and calls the sink on that thread. Cancel may be called from any thread.
class CChildProcess {
public:
    using OutputSink = std::function<void(const QString& text)>;

    // Runs program (a path; see FindProgram) with the arguments in workingDirectory. Standard
    // output and standard error are merged and handed to the sink, decoded as text, in pieces
    // as they arrive; standard input is closed. Returns once the program and its output ended.
    ChildOutcome Run(const QString& program, const QStringList& arguments,
                     const QString& workingDirectory, const OutputSink& sink);

    // Ends the run under way and makes later runs return Cancelled at once, until Reset.
    void Cancel();
    void Reset();
    bool Cancelled() const { return m_cancel.load(); }

private:
    std::atomic<bool> m_cancel{false};
};

}  // namespace Host
