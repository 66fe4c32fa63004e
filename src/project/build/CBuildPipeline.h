#pragma once

#include "build/BuildHooks.h"
#include "build/BuildJob.h"
#include "build/BuildState.h"
#include "build/CBatchRunner.h"
#include "build/CBuildOutput.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class CSettingsStore;
class CWorkspace;
class IUserInterface;

// The build commands: Compile, Build, ReBuild All, Build && Run, Make Library and Clean. Each
// writes comp.bat, link.bat or libcomp.bat into the project directory and runs it through the
// batch runner; the end of each batch takes the step code at the head of the step queue ("2"
// compile, "3" link, "5" library) and goes on through the follow-up queue ("FindMainSource",
// "OnGo"). After a link the HEX file is rewritten in 16-byte records and the summary printed.
// Objects and the HEX file are only rebuilt when a source or object is newer (Build), or always
// (ReBuild All, Build && Run).
//
// Thread rules: the commands, the enabling rules and OpenDiagnostic on the user-interface
// thread; the step handling after a batch on the runner's worker. The build works from a copy
// of the workspace and settings taken when the command starts.
class CBuildPipeline {
public:
    static inline const QString kBuildBanner = QStringLiteral("Build...");
    static inline const QString kCompilingBanner = QStringLiteral("Compiling...");
    static inline const QString kAssemblingBanner = QStringLiteral("Assembling...");
    static inline const QString kSkipping =
        QStringLiteral("Skipping ... %1 (no relevant changes detected)\n");
    static inline const QString kSkippingLink =
        QStringLiteral("Skipping ... Link (no relevant changes detected)\n");
    static inline const QString kCannotLink = QStringLiteral("\nCannot Link ... cannot find %1\n");
    static inline const QString kCannotFindAssembly =
        QStringLiteral("\ncannot find %1\ncannot be compiled.");
    static inline const QString kNotFoundMain = QStringLiteral("not found main source");
    static inline const QString kAskStopDebugger =
        QStringLiteral("This command will stop debugger.");
    static inline const QString kNext = QStringLiteral("Next?");
    static inline const QString kChildRunning =
        QStringLiteral("Child process is running\nClose anyway");
    static inline const QString kUnusableImage =
        QStringLiteral("\nThe linked image is not usable and was deleted: %1\n");
    static inline const QString kMissingLibrary =
        QStringLiteral("\nCannot find the library %1; make the library first\n");
    static inline const QString kCannotCopyLibrary = QStringLiteral("\nCannot copy %1 to %2\n");
    static inline const QString kCannotWrite = QStringLiteral("Cannot write %1: %2\n");
    static inline const QString kBuildStopped =
        QStringLiteral("\nBuild stopped: the %1 step was ended; the files it was writing were "
                       "deleted\n");
    static inline const QString kFindMainSource = QStringLiteral("FindMainSource");
    static inline const QString kOnGo = QStringLiteral("OnGo");

    CBuildPipeline(CSettingsStore& settings, CWorkspace& workspace, IUserInterface& ui,
                   CBuildState& buildState);
    ~CBuildPipeline();
    CBuildPipeline(const CBuildPipeline&) = delete;
    CBuildPipeline& operator=(const CBuildPipeline&) = delete;

    void SetHooks(BuildHooks hooks) { m_hooks = std::move(hooks); }
    // The clock of the backup folder names (local time); the system clock by default.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // --- enabling rules ---
    bool CanCompile(const QString& activeDocument) const;
    bool CanBuild() const;
    bool CanBuildAndRun() const;
    bool CanMakeLibrary() const;
    bool CanClean() const;

    // --- commands ---
    // The active editor document's file (a trailing '*' modification mark is ignored).
    void Compile(const QString& activeDocument);
    void Build();
    void ReBuildAll();
    void BuildAndRun();
    void MakeLibrary();
    // False when a file could not be deleted (each is named in BUILD).
    bool Clean();

    // A double click (or Enter) on a line of the BUILD tab: opens the file a diagnostic in it
    // names at its line, through the openAtLine hook. False when the line names no file.
    bool OpenDiagnostic(const QString& line);

    // Stop Build: ends the batch under way with its tools' process groups. Its end handling then
    // deletes what the ended step was writing, prints kBuildStopped in BUILD and reports a build
    // error; no further step runs. A build step left marked with no batch running is ended at
    // once. Any thread; it returns at once.
    bool CanStopBuild() const;
    void StopBuild();

    // Closing the application: true when no batch runs or the user agrees to close anyway.
    bool ConfirmClose();
    // The application quits: the batch under way and its tools are ended, and from here on the
    // pipeline reports nothing through its hooks (who they reach may already be gone). Called on
    // the user-interface thread before the subsystems the hooks reach are destroyed.
    void Shutdown();

    bool IsRunning() const { return m_runner.IsRunning(); }
    // Stop Build, and returns once the steps have wound down (the build ends as failed); events
    // of the calling user-interface thread are served meanwhile, as the steps' hand-overs need.
    void Cancel();
    bool FollowUpPending() const;
    // The outcome of the last build that ended (true: OK); nothing before the first.
    std::optional<bool> LastBuildResult() const;
    CBuildOutput& Output() { return m_output; }

    // The completion notice: once a command that ran a batch or came to a result has its batches
    // and step handling all done (no batch runs, no follow-up is left). result:
    // the build's outcome (true: OK), none for a command that gives none (Compile alone, Make
    // Library). Called on the runner's worker or the thread of the command, so a listener hands
    // over to its own thread; it must not add or remove listeners from inside the call. Once
    // RemoveBuildEndedListener returns, that listener is no longer called.
    using BuildEndedListener = std::function<void(std::optional<bool> result)>;
    int AddBuildEndedListener(BuildEndedListener listener);
    void RemoveBuildEndedListener(int id);

private:
    enum class Kind { Build, ReBuildAll, BuildAndRun };

    void StartBuild(Kind kind);
    bool StopDebuggerFirst(Kind kind);
    void OnRetryTimer(Kind kind);
    bool WriteBatch(const QString& path, const QString& text);
    // outputs: the files the batch writes, deleted when it is stopped.
    bool StartBatch(const QString& path, const QString& step, const QStringList& outputs);
    std::shared_ptr<const BuildJob> Job() const;

    // Step handling (runner's worker, or the user-interface thread when nothing ran).
    void OnBatchEnded(const QString& path);
    void DiscardStoppedStep(const QString& step, const QStringList& outputs);
    void ProcessFollowUp();
    void RunFindMainSource();
    // The build log holds a diagnostic of the compiler's that is an error.
    static bool CompileReportedErrors(const QString& log, int style);
    void RunLinkStep(int mainIndex);
    void AfterLink();
    void RecordLink(const BuildJob& job);
    void ProduceSummary(const BuildJob& job);
    void Go();
    // A build that cannot go on: state idle, follow-up queue empty, build error reported.
    void Abandon();
    void ReportResult(bool ok);
    // The completion notice, when a batch ran or a result came and nothing runs any more.
    void NotifyBuildEndedIfIdle();

    CSettingsStore& m_settings;
    CWorkspace& m_workspace;
    IUserInterface& m_ui;
    CBuildState& m_state;
    BuildHooks m_hooks;
    std::function<QDateTime()> m_clock;
    CBuildOutput m_output;

    mutable std::mutex m_mutex;
    std::shared_ptr<const BuildJob> m_job;
    std::deque<QString> m_followUp;
    struct Step {
        QString code;         // "2", "3" or "5"
        QStringList outputs;  // what its batch writes
    };
    std::deque<Step> m_steps;
    std::optional<bool> m_lastResult;
    std::optional<bool> m_resultToNotify;  // of the command under way

    std::mutex m_listenerMutex;  // held while listeners are called
    std::vector<std::pair<int, BuildEndedListener>> m_listeners;
    int m_nextListenerId = 1;
    std::atomic<bool> m_quitting{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_compiledThisBuild{false};
    std::atomic<bool> m_noticeDue{false};
    QString m_linkText;  // of the link under way

    // Last: its worker calls back into the members above until it is destroyed.
    CBatchRunner m_runner;
};
