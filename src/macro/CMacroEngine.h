#pragma once

#include "macro/CMacroLog.h"
#include "macro/IMacroHost.h"
#include "macro/IMacroObserver.h"
#include "macro/MacroCommands.h"
#include "macro/MacroSearch.h"
#include "macro/MacroSimTest.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <optional>

class IUserInterface;

// What the engine takes from its surroundings; each empty member means the real thing.
struct MacroEngineEnvironment {
    QString logPath;  // <system directory>/macro.txt
    int tickMilliseconds = 500;
    // How long a step or run may keep the target running before the engine pauses it and fails
    // the command: a lost stop reply must not hang an unattended macro.
    int runWatchdogMilliseconds = 60000;
    std::function<qint64()> clockMilliseconds;  // a monotonic clock
    // Reads a macro file; nullopt when it cannot be read (a regular file only).
    std::function<std::optional<QByteArray>(const QString& path)> readFile;
    MacroDirectoryLister listDirectory;  // the file system in its listing order
    QString simulatorPath;               // rariro-sim of the installation root
};

// Replays macro files: executes one command, then looks every tick (500 ms) whether its effect
// (a build, a flash update, a stop of the target, a Wait) is over, checks its outcome, and only
// then executes the next. Loops of one level, one level of nested macro files, and a search of a
// directory tree for workspace files. Every executed command and every failure is logged to the
// macro log and handed to the observer; the user interface's macro-running flag follows Running().
//
// Lives on the user-interface thread; only SetResult may be called from any thread (the build
// summary and the flash update report from their workers).
// Macros are short scripts; a file past this size is refused whole rather than read into memory
// (a runaway generator's 100 MB file took more than a gigabyte).
inline constexpr qint64 kMacroFileMaxBytes = 4 * 1024 * 1024;

class CMacroEngine {
public:
    static constexpr int kBuildPending = 259;
    static constexpr int kBuildOk = 257;
    static constexpr int kBuildError = 258;
    static constexpr int kFlashPending = 515;
    static constexpr int kFlashDone = 513;
    static constexpr int kFlashFailed = 514;

    CMacroEngine(IMacroHost& host, IUserInterface& ui, MacroEngineEnvironment environment = {});
    ~CMacroEngine();
    CMacroEngine(const CMacroEngine&) = delete;
    CMacroEngine& operator=(const CMacroEngine&) = delete;

    void SetObserver(IMacroObserver* observer) { m_observer = observer; }

    // Ctrl+M: stops a running macro, else starts the file (the caller asked for it).
    void StartOrStop(const QString& path);
    // Starts the macro file: a fresh log, its first command at once, then the timer. False, with
    // nothing logged, when a macro already runs or the file cannot be read.
    bool Start(const QString& path);
    // Stops the macro as the user does (or for another reason, such as a time limit). Never
    // interrupts a build or flash update already issued.
    void Stop(MacroEndReason reason = MacroEndReason::StoppedByUser);
    bool Running() const { return m_running; }

    // The outcome of a build (257, 258) or flash update (513, 514). Any thread.
    void SetResult(int code) { m_result.store(code); }
    int Result() const { return m_result.load(); }

    // The timer's handler; tests and the fuzz target call it directly instead of waiting.
    void Tick();
    // The build's completion notice, on this thread: a macro held while a build step ran goes
    // on (no tick is armed meanwhile).
    void OnBuildEnded();
    bool WaitsForBuild() const { return m_waitingForBuild; }
    bool TickArmed() const { return m_timer.isActive(); }

    // State the tests look at.
    qint64 ProgramCounter() const { return m_programCounter; }
    const QString& CurrentCommand() const { return m_currentCommand; }
    const QString& MacroPath() const { return m_path; }
    const QString& LastFoundWorkspace() const { return m_lastFound; }

private:
    enum class Execution { Executed, OutOfRange, NoRule, OpenMacroFailed };
    enum class Check { Wait, Passed, Failed };

    Execution Execute(qint64 index);
    void Dispatch(MacroCommandKind kind, const QString& command, qint64 index);
    void ExecuteOpenMacro(const QString& command, qint64 index, bool* executed);
    QString BesideMacro(const QString& directory) const;
    void Search(bool firstCall);
    void Fault(const QString& command, const QString& description);
    // Advances after a command and returns to the caller or ends; false when the macro ended.
    bool FinishStep(Execution execution);
    Check CheckOutcome();
    bool RunWatchdogExpired();
    void ReportOutcome(bool success, const QString& error);

    std::optional<QStringList> Load(const QString& path) const;
    void Log(const QString& text);
    // logClose: false only where the macro never started running (its first command did not
    // execute), which logs no close line.
    void End(MacroEndReason reason, const QString& error = QString(), bool logClose = true);
    void ArmTick(qint64 milliseconds = -1);
    qint64 Now() const;

    IMacroHost& m_host;
    IUserInterface& m_ui;
    // The last ASSERT's value read and value expected, shown when it fails.
    QString m_assertDetail;
    MacroEngineEnvironment m_environment;
    CMacroLog m_log;
    IMacroObserver* m_observer = nullptr;
    QTimer m_timer;
    bool m_waitingForBuild = false;

    bool m_running = false;
    quint64 m_generation = 0;  // changes at every start and end, so a tick outlived by them stops
    QString m_path;
    QStringList m_commands;
    QString m_currentCommand;
    bool m_outcomePending = false;  // the current command's outcome is not yet decided
    qint64 m_programCounter = 0;
    qint64 m_loopRemaining = 0;
    qint64 m_loopStart = 0;
    QString m_returnPath;  // the calling macro while a nested one runs
    qint64 m_returnIndex = 0;
    QString m_searchRoot;
    QString m_lastFound;
    std::optional<qint64> m_waitUntil;
    std::optional<qint64> m_runningSince;  // first tick that saw the current command's run
    QStringList m_linesSinceCommand;
    std::atomic<int> m_result{0};
    CMacroSimTest m_simTest;
};
