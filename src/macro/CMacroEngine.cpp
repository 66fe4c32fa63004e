/*
 * Runs a macro script one command at a time on a single-shot timer. Start loads the file and
 * executes its first command at once; after that Tick holds back while a wait, a build step, a
 * busy debugger or an undecided outcome is pending, then executes the command at the program
 * counter. Execute classifies the command, Dispatch carries it out through the host, and
 * FinishStep moves the counter, returns from a nested macro or ends the run. Host calls and
 * observers can stop or restart the macro from inside a step, so callers compare m_generation
 * before they touch the run's state again.
 */
#include "macro/CMacroEngine.h"

#include "host/AtomicFile.h"
#include "host/Paths.h"
#include "seam/IUserInterface.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>

namespace {

// Log adds no line end, so these texts carry their own. The same text goes to the log, to the
// observer's outcome and to the end report.
const QString kBuildErrorText = QStringLiteral("MACRO : BUILD_ERROR \n");
const QString kFlashErrorText = QStringLiteral("MACRO : WRITEFLASH_ERROR \n");
const QString kStopErrorText = QStringLiteral("MACRO : STOP_ERROR \n");
const QString kGoErrorText = QStringLiteral("MACRO : GO_ERROR \n");
const QString kAssertErrorText = QStringLiteral("MACRO : ASSERT_ERROR \n");
const QString kSimTestErrorText = QStringLiteral("MACRO : SIMTEST_ERROR \n");

// The default file reader. The size is checked first, so an oversized file is refused before its
// bytes are held in memory; exactly 4 MiB still passes. A missing file has size 0 here and is
// refused by the read itself.
std::optional<QByteArray> ReadMacroFile(const QString& path)
{
    if (QFileInfo(path).size() > kMacroFileMaxBytes) {
        return std::nullopt;
    }
    QByteArray bytes;
    QString error;
    if (Host::ReadRegularFile(path, &bytes, &error) != Host::ReadOutcome::Read) {
        return std::nullopt;
    }
    return bytes;
}

qint64 SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// What an ASSERT expects, as its failure line shows it: a number with its hexadecimal form.
QString AssertExpectation(const QString& text)
{
    // A negative result is shown as the trimmed text instead. A text read as 1240 becomes "1240
    // (0x4D8)"; only the digits are put in upper case, so the "0x" stays as it is.
    const long long expected = MacroAssertValue(text);
    if (expected < 0) {
        return text.trimmed();
    }
    return QStringLiteral("%1 (0x%2)").arg(expected).arg(QString::number(expected, 16).toUpper());
}

// The one argument of a command: everything after its first ",".
QString Argument(const QString& command)
{
    // constFirst needs a list that is not empty, so this relies on MacroArguments returning at
    // least one entry even when the command has no argument.
    return MacroArguments(command, 1).constFirst();
}

// Simple commands: issue one menu command.
std::optional<MacroAction> ActionOf(MacroCommandKind kind)
{
    // A kind that gives nullopt here is left to the second switch in Dispatch. A new command that
    // only issues a menu action needs just a case in this switch.
    switch (kind) {
    case MacroCommandKind::Build:
        return MacroAction::RebuildAll;
    case MacroCommandKind::Clean:
        return MacroAction::Clean;
    case MacroCommandKind::CloseProject:
        return MacroAction::CloseWorkspace;
    case MacroCommandKind::Execute:
        return MacroAction::BuildAndRun;
    case MacroCommandKind::Go:
        return MacroAction::Go;
    case MacroCommandKind::WriteFlash:
        return MacroAction::UpdateFlash;
    case MacroCommandKind::Stop:
        return MacroAction::StopTarget;
    case MacroCommandKind::Next:
        return MacroAction::StepOver;
    case MacroCommandKind::Step:
        return MacroAction::StepInto;
    case MacroCommandKind::Stepi:
        return MacroAction::Stepi;
    default:
        return std::nullopt;
    }
}

}  // namespace

// m_log takes its path from m_environment, not from the moved-from parameter, so m_environment has
// to stay declared before m_log in the class. Empty functions are replaced here because calling an
// empty std::function throws.
CMacroEngine::CMacroEngine(IMacroHost& host, IUserInterface& ui, MacroEngineEnvironment environment)
    : m_host(host),
      m_ui(ui),
      m_environment(std::move(environment)),
      m_log(m_environment.logPath)
{
    if (!m_environment.clockMilliseconds) {
        m_environment.clockMilliseconds = SteadyMilliseconds;
    }
    if (!m_environment.readFile) {
        m_environment.readFile = ReadMacroFile;
    }
    if (!m_environment.listDirectory) {
        m_environment.listDirectory = ListDirectoryInFileSystemOrder;
    }
    // A single shot means the engine goes on only when something arms the timer again, so a way
    // out of Tick that leaves the macro running must arm it or leave that to OnBuildEnded.
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Tick(); });
}

CMacroEngine::~CMacroEngine() = default;

void CMacroEngine::StartOrStop(const QString& path)
{
    if (m_running) {
        Stop();
    } else {
        Start(path);
    }
}

bool CMacroEngine::Start(const QString& path)
{
    if (m_running) {
        return false;
    }
    // Loaded into a local first, so a file that cannot be read leaves the previous log, path and
    // result state untouched.
    std::optional<QStringList> commands = Load(path);
    if (!commands) {
        return false;
    }
    m_returnPath.clear();
    m_log.Clear();
    m_path = path;
    m_commands = std::move(*commands);
    m_programCounter = 0;
    m_loopRemaining = 0;
    m_loopStart = 0;
    m_currentCommand.clear();
    m_outcomePending = false;
    m_waitUntil.reset();
    m_waitingForBuild = false;
    m_linesSinceCommand.clear();
    m_running = true;
    ++m_generation;
    m_ui.SetMacroRunning(true);

    // The first command runs at once; the program counter then moves on as after any command
    // (so a nested macro opened by the first command starts at its own first command).
    const quint64 generation = m_generation;
    const Execution execution = Execute(0);
    // The first command may already have ended this run, for example a search that found nothing,
    // or a stop made while the host ran an event loop. End has then reset the state, and a further
    // FinishStep would work on a dead or a newer run.
    if (generation != m_generation) {
        return true;
    }
    if (execution == Execution::NoRule && m_returnPath.isEmpty()) {
        End(MacroEndReason::UnknownCommand, QString(), false);
        return true;
    }
    if (FinishStep(execution)) {
        ArmTick();
    }
    return true;
}

void CMacroEngine::Stop(MacroEndReason reason)
{
    if (m_running) {
        End(reason);
    }
}

void CMacroEngine::Tick()
{
    // Tick may be called directly while a shot is still pending; stopping the timer keeps that
    // shot from firing as an extra tick.
    m_timer.stop();
    if (!m_running) {
        return;
    }
    // Wait,n: no command runs before its deadline, and the event loop goes on meanwhile.
    if (m_waitUntil) {
        // The timer is armed for the shorter of the time left and one tick: with 120 ms left and a
        // 500 ms tick it fires after 120 ms. Once the deadline has passed, the same tick goes on
        // to the checks below.
        const qint64 remaining = *m_waitUntil - Now();
        if (remaining > 0) {
            ArmTick(qMin<qint64>(remaining, m_environment.tickMilliseconds));
            return;
        }
        m_waitUntil.reset();
    }
    if (m_host.BuildStepRunning()) {
        m_waitingForBuild = true;  // OnBuildEnded arms the tick again
        return;
    }
    if (m_host.DebuggerBusy()) {
        ArmTick();
        return;
    }
    const quint64 generation = m_generation;
    switch (CheckOutcome()) {
    case Check::Wait:
        ArmTick();
        return;
    case Check::Failed:
        return;
    case Check::Passed:
        break;
    }
    // CheckOutcome calls the host and the observer, either of which may stop the macro or start
    // another; the program counter would then belong to a different run.
    if (generation != m_generation) {
        return;
    }
    const Execution execution = Execute(m_programCounter);
    if (generation == m_generation && FinishStep(execution)) {
        ArmTick();
    }
}

void CMacroEngine::OnBuildEnded()
{
    if (m_waitingForBuild) {
        m_waitingForBuild = false;
        ArmTick();
    }
}

// Executes the command at the index without moving on; FinishStep does that from the returned
// value. An index outside the list, negative ones included, is the normal end of a macro and
// leaves m_currentCommand at the last command run.
CMacroEngine::Execution CMacroEngine::Execute(qint64 index)
{
    if (index < 0 || index >= m_commands.size()) {
        return Execution::OutOfRange;
    }
    m_currentCommand = m_commands.at(index).left(kMacroCommandMaxLength);
    m_linesSinceCommand.clear();
    m_runningSince.reset();
    // A copy, because End clears m_currentCommand and can run while Dispatch is still using the
    // text.
    const QString command = m_currentCommand;
    const MacroCommandKind kind = MatchMacroCommand(command);
    // Logs the passes still to come instead of the command's text: a loop started with LoopStart,3
    // logs LoopEnd,2, then LoopEnd,1, then LoopEnd,0.
    if (kind == MacroCommandKind::LoopEnd) {
        Log(QStringLiteral("MACRO : LoopEnd,%1\n").arg(m_loopRemaining));
    } else {
        Log(QStringLiteral("MACRO : ") + command + u'\n');
    }
    if (kind == MacroCommandKind::None) {
        m_outcomePending = false;
        if (!m_returnPath.isEmpty()) {
            Fault(command, QStringLiteral("unknown command; the nested macro ends here"));
        }
        return Execution::NoRule;
    }
    // Set before the command is dispatched, so that an end in the middle of the host call still
    // reports the outcome as undecided.
    m_outcomePending = OutcomeCheckOf(kind) != MacroOutcomeCheck::None;
    if (kind == MacroCommandKind::OpenMacro) {
        bool executed = false;
        ExecuteOpenMacro(command, index, &executed);
        return executed ? Execution::Executed : Execution::OpenMacroFailed;
    }
    Dispatch(kind, command, index);
    return Execution::Executed;
}

void CMacroEngine::Dispatch(MacroCommandKind kind, const QString& command, qint64 index)
{
    if (const std::optional<MacroAction> action = ActionOf(kind)) {
        // The pending code must be stored before the command is issued. A worker may call
        // SetResult before Issue returns, and storing it afterwards would overwrite the final code
        // and leave CheckOutcome waiting for a result that has already come.
        if (kind == MacroCommandKind::Build) {
            m_result.store(kBuildPending);
        } else if (kind == MacroCommandKind::WriteFlash) {
            m_result.store(kFlashPending);
        }
        // A disabled command does nothing, so nothing would ever report its outcome.
        const bool issued = m_host.Issue(*action);
        if (!issued && kind == MacroCommandKind::Build) {
            m_result.store(kBuildError);
        } else if (!issued && kind == MacroCommandKind::WriteFlash) {
            m_result.store(kFlashFailed);
        }
        return;
    }
    switch (kind) {
    case MacroCommandKind::OpenProject: {
        // A cut command would name another workspace than the one written.
        if (m_commands.at(index).size() > kMacroCommandMaxLength) {
            Fault(command, QStringLiteral("the command is longer than %1 characters; no "
                                          "workspace is opened")
                               .arg(kMacroCommandMaxLength));
            break;
        }
        const QStringList args = MacroArguments(command, 2);
        const QString directory = Host::WithTrailingSeparator(BesideMacro(args[0]));
        if (!m_host.OpenWorkspace(directory, args[1])) {
            Fault(command, QStringLiteral("cannot open the workspace %1%2.tvp")
                               .arg(directory, args[1]));
        }
        break;
    }
    case MacroCommandKind::OpenFindProject: {
        const QString name = Host::FileNameOf(m_lastFound);
        m_host.OpenWorkspace(Host::DirectoryOf(m_lastFound), name.left(name.indexOf(u'.')));
        break;
    }
    case MacroCommandKind::FindProject: {
        // An absolute path, so the search root does not depend on later changes of the current
        // directory. cleanPath drops a trailing separator, which is why the separator is added
        // last.
        const QString root = QDir::current().absoluteFilePath(Host::ToHostPath(Argument(command)));
        m_searchRoot = Host::WithTrailingSeparator(QDir::cleanPath(root));
        m_lastFound.clear();
        Search(true);
        break;
    }
    case MacroCommandKind::FindNextProject:
        Search(false);
        break;
    case MacroCommandKind::RecordBack:
        // FinishStep adds 1 afterwards, so the net move is the argument itself: at index 5, an
        // argument read as -3 gives 5 - 4 = 1, then 2. A target outside the list ends the macro as
        // running off its end does.
        m_programCounter += MacroNumber(Argument(command)) - 1LL;
        break;
    case MacroCommandKind::LoopStart:
        // Counts the repeats after the first pass. With LoopStart,3 at index 2 it is 2: LoopEnd
        // jumps to index 3 twice while FinishStep counts down to 0, and the third LoopEnd falls
        // through, so the body runs three times. There is one count and one start for the whole
        // run, so another LoopStart replaces both.
        m_loopRemaining = MacroNumber(Argument(command)) - 1LL;
        m_loopStart = index;
        break;
    case MacroCommandKind::LoopEnd:
        if (m_loopRemaining != 0) {
            m_programCounter = m_loopStart + 1;
        }
        break;
    case MacroCommandKind::Assert: {
        const QStringList args = MacroArguments(command, 2);
        // The comparison and the shown value are taken together now, while the verdict is drawn on
        // a later tick; by then the watch could show something else. The 1 or 0 shares m_result
        // with the build and flash codes, and the kind of check tells them apart.
        const bool equal = m_host.WatchEquals(args[0], args[1]);
        m_assertDetail = QStringLiteral("ASSERT %1: read %2, expected %3\n")
                             .arg(args[0], m_host.WatchShown(args[0]), AssertExpectation(args[1]));
        m_result.store(equal ? 1 : 0);
        break;
    }
    case MacroCommandKind::Wait: {
        const int seconds = MacroNumber(Argument(command));
        if (seconds > 0) {
            // A deadline on the engine's clock rather than a sleep: Wait,2 at 10000 ms sets 12000.
            // The LL suffix keeps a large number of seconds from overflowing int.
            m_waitUntil = Now() + seconds * 1000LL;
        }
        break;
    }
    case MacroCommandKind::AddWatch:
        m_host.AddWatch(Argument(command));
        break;
    case MacroCommandKind::SimTest:
        m_simTest.Start(m_environment.simulatorPath.isEmpty()
                            ? Host::InstallRoot() + QStringLiteral("bin/rariro-sim")
                            : m_environment.simulatorPath,
                        m_host.TestImagePath(), MacroArguments(command, 2));
        break;
    case MacroCommandKind::SetCompiler:
        m_host.SetCompilerByName(Argument(command));
        m_host.SaveWorkspace();
        break;
    case MacroCommandKind::SetDevice:
        m_host.SetDeviceByName(Argument(command));
        m_host.SaveWorkspace();
        break;
    default:
        break;
    }
}

// A relative directory is the macro file's own, so a macro and the workspaces beside it run from
// wherever they are copied to, whatever the current directory.
QString CMacroEngine::BesideMacro(const QString& directory) const
{
    const QString path = Host::ToHostPath(directory);
    if (path.isEmpty() || QDir::isAbsolutePath(path) || Host::HasDriveLetter(directory)) {
        return path;
    }
    // m_path names the nested macro while one runs, so its directories are taken from its own
    // location. With the macro /w/m/a.txt, "../demo" becomes /w/demo.
    return QDir::cleanPath(QFileInfo(m_path).absoluteDir().filePath(path));
}

void CMacroEngine::ExecuteOpenMacro(const QString& command, qint64 index, bool* executed)
{
    // There is only one return slot, so a deeper OpenMacro overwrites the outer caller's path and
    // index, and the run ends with the macro that made the deeper call.
    if (!m_returnPath.isEmpty()) {
        Fault(command, QStringLiteral("a second level of nesting: the commands after the "
                                      "OpenMacro in %1 do not run")
                           .arg(m_returnPath));
    }
    // Set before the load on purpose: when the load fails, FinishStep finds this return path,
    // reloads the calling file and goes on after the OpenMacro.
    m_returnPath = m_path;
    m_returnIndex = index;
    const QString path = Host::ToHostPath(Argument(command));
    std::optional<QStringList> commands = Load(path);
    *executed = commands.has_value();
    if (*executed) {
        m_path = path;
        m_commands = std::move(*commands);
        // FinishStep advances this to 0, the nested macro's first command.
        m_programCounter = -1;
    } else {
        Fault(command, QStringLiteral("cannot read the macro file ") + path);
    }
}

// A search that finds nothing at its first call looked in the wrong place; one that runs out
// after finding workspaces is how a loop over a tree ends.
void CMacroEngine::Search(bool firstCall)
{
    const QString found = m_searchRoot.isEmpty() ? QString()
                                                 : FindWorkspaceFile(m_searchRoot, m_lastFound,
                                                                     m_environment.listDirectory);
    if (!found.isEmpty()) {
        m_lastFound = found;
        Log(QStringLiteral("- Find Project : ") + found + u'\n');
        return;
    }
    Log(QStringLiteral("- not found\n"));
    if (firstCall) {
        Fault(m_currentCommand, QStringLiteral("no workspace file below ") + m_searchRoot);
    }
    if (!m_returnPath.isEmpty()) {
        // -2 becomes -1 after the advance, which Execute rejects. Setting -1 here would advance to
        // 0 and run the nested macro again from its start.
        m_programCounter = -2;  // out of range after the advance: the next tick returns
    } else {
        End(MacroEndReason::NotFound);
    }
}

bool CMacroEngine::FinishStep(Execution execution)
{
    const bool executed = execution == Execution::Executed;
    // On a repeating LoopEnd, Dispatch has already set the counter to the first command of the
    // body, so only the count changes; advancing as well would skip that command.
    if (executed && m_loopRemaining != 0 &&
        MatchMacroCommand(m_currentCommand) == MacroCommandKind::LoopEnd) {
        --m_loopRemaining;
    } else {
        ++m_programCounter;
    }
    // Also true after the last command: the run ends only at the next Execute, which finds the
    // counter out of range, so the last command's outcome is still checked first. A nested macro
    // without commands goes straight on to the return below.
    if (executed && !m_commands.isEmpty()) {
        return true;
    }
    if (m_returnPath.isEmpty()) {
        End(execution == Execution::NoRule ? MacroEndReason::UnknownCommand
                                           : MacroEndReason::Completed);
        return false;
    }
    // The caller's commands were replaced by the nested macro's, so the file is read again. The
    // saved index is applied to the text as it is now, and a file that can no longer be read ends
    // the run.
    std::optional<QStringList> caller = Load(m_returnPath);
    if (!caller) {
        End(MacroEndReason::ReloadFailed);
        return false;
    }
    m_path = m_returnPath;
    m_commands = std::move(*caller);
    m_programCounter = m_returnIndex + 1;
    m_returnPath.clear();
    return true;
}

CMacroEngine::Check CMacroEngine::CheckOutcome()
{
    if (!m_outcomePending) {
        return Check::Passed;
    }
    bool success = false;
    QString error;
    // Read once, so that the tests below agree on one value even if a worker stores a new code
    // meanwhile.
    const int result = m_result.load();
    const MacroOutcomeCheck check = OutcomeCheckOf(MatchMacroCommand(m_currentCommand));
    switch (check) {
    case MacroOutcomeCheck::Build:
        if (result == kBuildPending) {
            return Check::Wait;
        }
        success = result == kBuildOk;
        error = kBuildErrorText;
        break;
    case MacroOutcomeCheck::Flash:
        if (result == kFlashPending) {
            return Check::Wait;
        }
        success = result == kFlashDone;
        error = kFlashErrorText;
        break;
    case MacroOutcomeCheck::Stepping:
    case MacroOutcomeCheck::Go:
        // A Build && Run that has still to start its program is waited for first.
        if (check == MacroOutcomeCheck::Go && m_host.RunPending()) {
            return Check::Wait;
        }
        // Go and Execute wait for the stop as the steps do: what follows (an ASSERT) must see the
        // values of the stop, not those before it. A run that outlasts the watchdog is paused.
        if (m_host.DebuggerRunning()) {
            // On expiry success stays false, so the command fails with the stop error even though
            // the target is then asked to stop.
            if (!RunWatchdogExpired()) {
                return Check::Wait;
            }
            m_host.Issue(MacroAction::StopTarget);
            error = kStopErrorText;
            break;
        }
        success = m_host.DebuggerDebugging();
        error = check == MacroOutcomeCheck::Stepping ? kStopErrorText : kGoErrorText;
        break;
    case MacroOutcomeCheck::Assert:
        success = result == 1;
        error = kAssertErrorText;
        break;
    case MacroOutcomeCheck::SimTest:
        if (m_simTest.Running()) {
            return Check::Wait;
        }
        for (const QString& line : m_simTest.Lines()) {
            Log(QStringLiteral("MACRO : SimTest : ") + line + u'\n');
        }
        success = m_simTest.Status() == 0;
        error = kSimTestErrorText;
        break;
    case MacroOutcomeCheck::None:
        success = true;
        break;
    }
    // Cleared before the reports, so that the End below passes the outcome on as decided.
    m_outcomePending = false;
    if (success) {
        ReportOutcome(true, QString());
        return Check::Passed;
    }
    // Logged before ReportOutcome, because the observer is handed the lines collected since the
    // command and the error belongs among them.
    Log(error);
    QString detail;
    if (OutcomeCheckOf(MatchMacroCommand(m_currentCommand)) == MacroOutcomeCheck::Assert) {
        // The value read beside the one expected: in DEBUG (printed by --batch) and the report.
        detail = m_assertDetail;
        m_ui.AppendDebug(detail);
    }
    ReportOutcome(false, error + detail);
    End(MacroEndReason::OutcomeFailed, error);
    return Check::Failed;
}

bool CMacroEngine::RunWatchdogExpired()
{
    // Time counts from the first check that sees the target running, not from the command. First
    // seen at 5000 ms with the default limit of 60000, the run expires at the first check from
    // 65000 on. Execute resets the start for the next command.
    if (!m_runningSince) {
        m_runningSince = Now();
    }
    return Now() - *m_runningSince >= m_environment.runWatchdogMilliseconds;
}

void CMacroEngine::ReportOutcome(bool success, const QString& error)
{
    if (m_observer) {
        m_observer->OnMacroOutcome({m_currentCommand, success, error, m_linesSinceCommand});
    }
}

std::optional<QStringList> CMacroEngine::Load(const QString& path) const
{
    const std::optional<QByteArray> bytes = m_environment.readFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    return SplitMacroText(QString::fromUtf8(*bytes));
}

void CMacroEngine::Log(const QString& text)
{
    m_linesSinceCommand << text;
    m_log.Append(text);
    if (m_observer) {
        m_observer->OnMacroLog(text);
    }
}

void CMacroEngine::Fault(const QString& command, const QString& description)
{
    if (m_observer) {
        m_observer->OnMacroFault({m_path, command, description});
    }
}

void CMacroEngine::End(MacroEndReason reason, const QString& error, bool logClose)
{
    // Taken before the fields below are cleared. The observer is told last, when the engine is
    // fully stopped and the close line is among the lines, so it sees Running() false.
    MacroEnd end{reason, m_currentCommand, error, {}, m_outcomePending};
    m_currentCommand.clear();
    m_commands.clear();
    m_programCounter = 0;
    m_returnPath.clear();
    m_outcomePending = false;
    m_waitUntil.reset();
    m_running = false;
    ++m_generation;
    m_timer.stop();
    m_ui.SetMacroRunning(false);
    if (logClose) {
        Log(QStringLiteral("MACRO : Close \n"));
    }
    end.logLines = m_linesSinceCommand;
    if (m_observer) {
        m_observer->OnMacroEnd(end);
    }
}

void CMacroEngine::ArmTick(qint64 milliseconds)
{
    // A build may end after its macro was stopped; the notice must not set a stopped engine
    // ticking. A negative time stands for the normal tick.
    if (m_running) {
        m_timer.start(
            static_cast<int>(milliseconds < 0 ? m_environment.tickMilliseconds : milliseconds));
    }
}

qint64 CMacroEngine::Now() const
{
    return m_environment.clockMilliseconds();
}
