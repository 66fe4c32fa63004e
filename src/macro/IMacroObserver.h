#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The outcome check of one command (Build, WriteFlash, Go, Execute, Next, Step, Stepi, Stop,
// ASSERT): decided by the tick once the command's effect is over.
struct MacroOutcome {
    QString command;
    bool success = false;
    QString error;         // the failure's log text ("MACRO : BUILD_ERROR \n"), empty on success
    QStringList logLines;  // log texts from the command's own line up to the decision
};

// How a macro ended.
enum class MacroEndReason {
    Completed,       // ran to the end of its command list
    OutcomeFailed,   // an outcome check failed (the outcome says which)
    UnknownCommand,  // a command at top level matched no rule
    NotFound,        // FindProject or FindNextProject found nothing at top level
    ReloadFailed,    // the calling macro could not be read again after a nested one
    StoppedByUser,   // Stop, or StartOrStop while running
    TimedOut,        // stopped because it ran past its time limit (brisolt --batch --timeout)
};

struct MacroEnd {
    MacroEndReason reason = MacroEndReason::Completed;
    QString command;       // the current command when it ended
    QString error;         // OutcomeFailed: the failure's log text
    QStringList logLines;  // log texts since the last command was executed
    bool outcomePending = false;  // `command` was still waiting for its outcome check
};

// A failure the macro's own control flow goes on after (a nested macro that cannot be read, an
// unknown command inside one, a workspace that cannot be opened, a search that finds nothing at
// its first call): the run cannot count as a success.
struct MacroFault {
    QString macroPath;
    QString command;
    QString description;
};

// Receives what a running macro does. Called on the user-interface thread.
class IMacroObserver {
public:
    virtual ~IMacroObserver() = default;
    // Every text written to the macro log, as written.
    virtual void OnMacroLog(const QString& text) { (void)text; }
    virtual void OnMacroOutcome(const MacroOutcome& outcome) { (void)outcome; }
    virtual void OnMacroFault(const MacroFault& fault) { (void)fault; }
    virtual void OnMacroEnd(const MacroEnd& end) { (void)end; }
};

// Everything one macro run reported.
struct MacroRun {
    QStringList log;
    std::vector<MacroOutcome> outcomes;
    std::vector<MacroFault> faults;
    std::optional<MacroEnd> end;
};

// Keeps a run for the report, and passes each log text on (the batch front end prints them).
class CMacroRunRecorder : public IMacroObserver {
public:
    void OnMacroLog(const QString& text) override
    {
        run.log << text;
        if (onLog) {
            onLog(text);
        }
    }
    void OnMacroOutcome(const MacroOutcome& outcome) override { run.outcomes.push_back(outcome); }
    void OnMacroFault(const MacroFault& fault) override
    {
        run.faults.push_back(fault);
        if (onFault) {
            onFault(fault);
        }
    }
    void OnMacroEnd(const MacroEnd& end) override
    {
        run.end = end;
        if (onEnd) {
            onEnd(end);
        }
    }

    MacroRun run;
    std::function<void(const QString&)> onLog;
    std::function<void(const MacroEnd&)> onEnd;
    std::function<void(const MacroFault&)> onFault;
};
