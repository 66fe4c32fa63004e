#include "macro/CMacroEngine.h"

#include "host/AtomicFile.h"
#include "host/Paths.h"
#include "seam/IUserInterface.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>

namespace {

const QString kBuildErrorText = QStringLiteral("MACRO : BUILD_ERROR \n");
const QString kFlashErrorText = QStringLiteral("MACRO : WRITEFLASH_ERROR \n");
const QString kStopErrorText = QStringLiteral("MACRO : STOP_ERROR \n");
const QString kGoErrorText = QStringLiteral("MACRO : GO_ERROR \n");
const QString kAssertErrorText = QStringLiteral("MACRO : ASSERT_ERROR \n");

std::optional<QByteArray> ReadMacroFile(const QString& path)
{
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

// The one argument of a command: everything after its first ",".
QString Argument(const QString& command)
{
    return MacroArguments(command, 1).constFirst();
}

// Simple commands: issue one menu command.
std::optional<MacroAction> ActionOf(MacroCommandKind kind)
{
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
    m_linesSinceCommand.clear();
    m_running = true;
    ++m_generation;
    m_ui.SetMacroRunning(true);

    // The first command runs at once; the program counter then moves on as after any command
    // (so a nested macro opened by the first command starts at its own first command).
    const quint64 generation = m_generation;
    const Execution execution = Execute(0);
    if (generation == m_generation && FinishStep(execution)) {
        ArmTick();
    }
    return true;
}

void CMacroEngine::Stop()
{
    if (m_running) {
        End(MacroEndReason::StoppedByUser);
    }
}

void CMacroEngine::Tick()
{
    m_timer.stop();
    if (!m_running) {
        return;
    }
    // Wait,n: no command runs before its deadline, and the event loop goes on meanwhile.
    if (m_waitUntil) {
        const qint64 remaining = *m_waitUntil - Now();
        if (remaining > 0) {
            ArmTick(qMin<qint64>(remaining, m_environment.tickMilliseconds));
            return;
        }
        m_waitUntil.reset();
    }
    if (m_host.BuildStepRunning() || m_host.DebuggerBusy()) {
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
    if (generation != m_generation) {
        return;
    }
    const Execution execution = Execute(m_programCounter);
    if (generation == m_generation && FinishStep(execution)) {
        ArmTick();
    }
}

CMacroEngine::Execution CMacroEngine::Execute(qint64 index)
{
    if (index < 0 || index >= m_commands.size()) {
        return Execution::OutOfRange;
    }
    m_currentCommand = m_commands.at(index).left(kMacroCommandMaxLength);
    m_linesSinceCommand.clear();
    const QString command = m_currentCommand;
    const MacroCommandKind kind = MatchMacroCommand(command);
    if (kind == MacroCommandKind::LoopEnd) {
        Log(QStringLiteral("MACRO : LoopEnd,%1\n").arg(m_loopRemaining));
    } else {
        Log(QStringLiteral("MACRO : ") + command + u'\n');
    }
    if (kind == MacroCommandKind::None) {
        m_outcomePending = false;
        return Execution::NoRule;
    }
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
        if (kind == MacroCommandKind::Build) {
            m_result.store(kBuildPending);
        } else if (kind == MacroCommandKind::WriteFlash) {
            m_result.store(kFlashPending);
        }
        m_host.Issue(*action);
        return;
    }
    switch (kind) {
    case MacroCommandKind::OpenProject: {
        const QStringList args = MacroArguments(command, 2);
        m_host.OpenWorkspace(Host::WithTrailingSeparator(BesideMacro(args[0])), args[1]);
        break;
    }
    case MacroCommandKind::OpenFindProject: {
        const QString name = Host::FileNameOf(m_lastFound);
        m_host.OpenWorkspace(Host::DirectoryOf(m_lastFound), name.left(name.indexOf(u'.')));
        break;
    }
    case MacroCommandKind::FindProject: {
        const QString root = QDir::current().absoluteFilePath(Host::ToHostPath(Argument(command)));
        m_searchRoot = Host::WithTrailingSeparator(QDir::cleanPath(root));
        m_lastFound.clear();
        Search();
        break;
    }
    case MacroCommandKind::FindNextProject:
        Search();
        break;
    case MacroCommandKind::RecordBack:
        m_programCounter += MacroNumber(Argument(command)) - 1LL;
        break;
    case MacroCommandKind::LoopStart:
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
        const long long read = m_host.ValueOfWatch(args[0]);
        const long long expected = MacroAssertValue(args[1]);
        m_assertDetail = QStringLiteral("ASSERT %1: read %2 (0x%3), expected %4 (0x%5)\n")
                             .arg(args[0])
                             .arg(read)
                             .arg(QString::number(read, 16).toUpper())
                             .arg(expected)
                             .arg(QString::number(expected, 16).toUpper());
        m_result.store(read == expected ? 1 : 0);
        break;
    }
    case MacroCommandKind::Wait: {
        const int seconds = MacroNumber(Argument(command));
        if (seconds > 0) {
            m_waitUntil = Now() + seconds * 1000LL;
        }
        break;
    }
    case MacroCommandKind::AddWatch:
        m_host.AddWatch(Argument(command));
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
    return QDir::cleanPath(QFileInfo(m_path).absoluteDir().filePath(path));
}

void CMacroEngine::ExecuteOpenMacro(const QString& command, qint64 index, bool* executed)
{
    m_returnPath = m_path;
    m_returnIndex = index;
    const QString path = Host::ToHostPath(Argument(command));
    std::optional<QStringList> commands = Load(path);
    *executed = commands.has_value();
    if (*executed) {
        m_path = path;
        m_commands = std::move(*commands);
        m_programCounter = -1;
    }
}

void CMacroEngine::Search()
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
    if (!m_returnPath.isEmpty()) {
        m_programCounter = -2;  // out of range after the advance: the next tick returns
    } else {
        End(MacroEndReason::NotFound);
    }
}

bool CMacroEngine::FinishStep(Execution execution)
{
    const bool executed = execution == Execution::Executed;
    if (executed && m_loopRemaining != 0 &&
        MatchMacroCommand(m_currentCommand) == MacroCommandKind::LoopEnd) {
        --m_loopRemaining;
    } else {
        ++m_programCounter;
    }
    if (executed && !m_commands.isEmpty()) {
        return true;
    }
    if (m_returnPath.isEmpty()) {
        End(execution == Execution::NoRule ? MacroEndReason::UnknownCommand
                                           : MacroEndReason::Completed);
        return false;
    }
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
    const int result = m_result.load();
    switch (OutcomeCheckOf(MatchMacroCommand(m_currentCommand))) {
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
        if (m_host.DebuggerRunning()) {
            return Check::Wait;
        }
        success = m_host.DebuggerDebugging();
        error = kStopErrorText;
        break;
    case MacroOutcomeCheck::Go:
        success = m_host.DebuggerDebugging();
        error = kGoErrorText;
        break;
    case MacroOutcomeCheck::Assert:
        success = result == 1;
        error = kAssertErrorText;
        break;
    case MacroOutcomeCheck::None:
        success = true;
        break;
    }
    m_outcomePending = false;
    if (success) {
        ReportOutcome(true, QString());
        return Check::Passed;
    }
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

void CMacroEngine::End(MacroEndReason reason, const QString& error)
{
    MacroEnd end{reason, m_currentCommand, error, {}};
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
    Log(QStringLiteral("MACRO : Close \n"));
    end.logLines = m_linesSinceCommand;
    if (m_observer) {
        m_observer->OnMacroEnd(end);
    }
}

void CMacroEngine::ArmTick(qint64 milliseconds)
{
    if (m_running) {
        m_timer.start(
            static_cast<int>(milliseconds < 0 ? m_environment.tickMilliseconds : milliseconds));
    }
}

qint64 CMacroEngine::Now() const
{
    return m_environment.clockMilliseconds();
}
