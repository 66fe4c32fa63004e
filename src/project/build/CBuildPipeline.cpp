/*
 * Turns the build commands into batch files and passes them to the batch runner. A batch command
 * copies the workspace and settings into a job, sets its state bits, deletes the outputs to be
 * remade, writes the batch and queues a step code with its output files before the runner starts.
 * A build also queues follow-up entries, and when nothing needs compiling it works through them at
 * once on the calling thread. The job, step and follow-up queues are shared with the runner's
 * worker under one mutex, while the state bits decide which build commands are enabled.
 */
#include "build/CBuildPipeline.h"

#include "build/BuildClean.h"
#include "build/CommandLine.h"
#include "build/CompileDatabase.h"
#include "build/CompileRecord.h"
#include "build/DiagnosticLine.h"
#include "host/AtomicFile.h"
#include "host/FileTime.h"
#include "host/Paths.h"
#include "seam/IUserInterface.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"
#include "workspace/WorkspacePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString Banner(const QString& name, const QString& action)
{
    const QString dashes = QStringLiteral("- - - - - - - - - - - - - - - - - - -");
    return dashes + "   " + name + "   " + dashes + "\n" + action + "\n";
}

// Strictly older: equal times count as changed.
bool OlderThan(const QString& path, const QString& than)
{
    // When either file has no time the answer is false, which callers treat as changed. An object
    // and a source both stamped 10:00 also give false, so the source is compiled again.
    const auto a = Host::FileModificationTime(path);
    const auto b = Host::FileModificationTime(than);
    return a && b && *a < *b;
}

// The headers the compiler listed for an object (its ".d" file, make's form, paths relative to
// the project directory) are all older than it; true when there is no list.
bool HeadersOlderThan(const QString& object, const QString& directory)
{
    QFile list(object.left(object.lastIndexOf(u'.')) + ".d");
    if (!list.open(QIODevice::ReadOnly)) {
        return true;
    }
    QString text = QString::fromLocal8Bit(list.readAll());
    // A backslash at the end of a line continues the list; left in, it would be taken for a file
    // name.
    text.replace(QStringLiteral("\\\n"), QStringLiteral(" "));
    // The space after the colon matters: a drive colon as in "C:/out/main.o: main.c" is passed
    // over. From "main.o: main.c defs.h" the words main.c and defs.h remain, and one that is not
    // older than the object makes the whole check false.
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    if (colon < 0) {
        return true;
    }
    const QStringList words = text.mid(colon + 2).split(QRegularExpression(QStringLiteral("\\s+")),
                                                        Qt::SkipEmptyParts);
    return std::all_of(words.begin(), words.end(), [&](const QString& word) {
        // Relative names are resolved against the project directory; absolute ones stay as they
        // are.
        return OlderThan(QDir(directory).absoluteFilePath(word), object);
    });
}

// The `.c` or `.asm` source of the main project that the active document is (a trailing '*'
// modification mark ignored): found by its path, so sources in subdirectories and outside the
// project directory compile too; a bare name is a file of the project directory. Paths are
// compared without regard to letter case.
std::optional<BuildSource> DocumentSource(const std::vector<BuildSource>& sources,
                                          const QString& directory, const QString& activeDocument)
{
    // Trimmed on both sides of removing the mark, so "main.c * " first becomes "main.c *" and in
    // the end "main.c".
    QString document = activeDocument.trimmed();
    if (document.endsWith(u'*')) {
        document.chop(1);
    }
    document = Host::ToHostPath(document.trimmed());
    if (document.isEmpty()) {
        return std::nullopt;
    }
    // The directory is joined to a bare name without a separator, so it must already end in one.
    const QString path =
        QFileInfo(QDir::isAbsolutePath(document) ? document : directory + document)
            .absoluteFilePath();
    for (const BuildSource& source : sources) {
        if (source.IsCompiled() &&
            QFileInfo(source.path).absoluteFilePath().compare(path, Qt::CaseInsensitive) == 0) {
            return source;
        }
    }
    return std::nullopt;
}

}  // namespace

CBuildPipeline::CBuildPipeline(CSettingsStore& settings, CWorkspace& workspace, IUserInterface& ui,
                               CBuildState& buildState)
    : m_settings(settings),
      m_workspace(workspace),
      m_ui(ui),
      m_state(buildState),
      m_clock([] { return QDateTime::currentDateTime(); }),
      m_output(ui, buildState),
      m_runner(ui)
{
    // The empty first entry leaves onStarted unset. The callbacks are in place before a batch can
    // start, because the worker reads them without a lock.
    m_runner.SetCallbacks({{},
                           [this](const QString& text) { m_output.AppendToolOutput(text); },
                           [this](const QString& path) { OnBatchEnded(path); },
                           [this] { NotifyBuildEndedIfIdle(); }});
    m_ui.SetTimerHandler(IUserInterface::TimerBuildAndRun,
                         [this] { OnRetryTimer(Kind::BuildAndRun); });
    m_ui.SetTimerHandler(IUserInterface::TimerRebuildAll,
                         [this] { OnRetryTimer(Kind::ReBuildAll); });
}

CBuildPipeline::~CBuildPipeline()
{
    // The worker is joined first, so no step handling runs while the object is taken apart. The
    // timer handlers hold this pointer and are replaced next, so a timer still armed cannot reach
    // a destroyed pipeline.
    Shutdown();
    m_ui.SetTimerHandler(IUserInterface::TimerBuildAndRun, {});
    m_ui.SetTimerHandler(IUserInterface::TimerRebuildAll, {});
}

// --- enabling rules ---

bool CBuildPipeline::CanCompile(const QString& activeDocument) const
{
    // An unset hook counts as no debug session.
    if (!m_workspace.IsOpen() || (m_hooks.debugSessionActive && m_hooks.debugSessionActive()) ||
        m_state.Value() != 0 || m_workspace.IsLibraryProject()) {
        return false;
    }
    const QString& directory = m_workspace.Main().m_directory;
    return DocumentSource(SourcesOf(directory, m_workspace.Main().m_sources), directory,
                          activeDocument)
        .has_value();
}

// Idle, or only the run-after-build bit (and the library bit) left: no compile or link runs.
bool CBuildPipeline::CanBuild() const
{
    const int state = m_state.Value();
    constexpr int kStepBits = 1 | CBuildState::Compiling | CBuildState::Linking;
    return m_workspace.IsOpen() && (state == 0 || (state & CBuildState::RunAfterBuild) != 0) &&
           (state & kStepBits) == 0 && !FollowUpPending() && !m_workspace.IsLibraryProject();
}

bool CBuildPipeline::CanBuildAndRun() const
{
    const int state = m_state.Value();
    // Stricter than CanBuild: the run-after-build bit must stand alone, so together with the
    // library bit it is refused here but accepted there.
    return m_workspace.IsOpen() && (state == 0 || state == CBuildState::RunAfterBuild) &&
           !FollowUpPending() && !m_workspace.IsLibraryProject();
}

bool CBuildPipeline::CanMakeLibrary() const
{
    // The state is not asked, so this stays enabled during a build; the runner queues the library
    // batch behind the one that runs.
    return m_workspace.IsOpen() &&
           (m_workspace.IsLibraryProject() || m_workspace.LibraryCount() > 0);
}

bool CBuildPipeline::CanClean() const
{
    return m_workspace.IsOpen() && !(m_hooks.debugSessionActive && m_hooks.debugSessionActive());
}

bool CBuildPipeline::FollowUpPending() const
{
    // The mutex is not recursive, so a caller must not hold it already.
    std::lock_guard lock(m_mutex);
    return !m_followUp.empty();
}

std::optional<bool> CBuildPipeline::LastBuildResult() const
{
    std::lock_guard lock(m_mutex);
    return m_lastResult;
}

std::shared_ptr<const BuildJob> CBuildPipeline::Job() const
{
    // The caller shares ownership, so a job in use stays alive when a new command replaces m_job.
    std::lock_guard lock(m_mutex);
    return m_job;
}

void CBuildPipeline::Cancel()
{
    StopBuild();
    while (m_runner.IsRunning()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

bool CBuildPipeline::ConfirmClose()
{
    if (!m_runner.IsRunning()) {
        return true;
    }
    if (!m_ui.AskYesNo(kChildRunning)) {
        return false;
    }
    // Only asks the batch to end and does not wait for it; Shutdown does the waiting.
    m_runner.Cancel();
    return true;
}

namespace {

// Holds the library bit as well, unlike the constant of the same name inside CanBuild, so that
// making a library can be stopped too.
constexpr int kStepBits =
    1 | CBuildState::Compiling | CBuildState::Linking | CBuildState::MakingLibrary;

}  // namespace

bool CBuildPipeline::CanStopBuild() const
{
    return m_runner.IsRunning() || m_state.HasAny(kStepBits);
}

void CBuildPipeline::StopBuild()
{
    if (m_runner.IsRunning()) {
        // Raised before the cancel, because the batch's end handling may run on the worker as soon
        // as the child process ends.
        m_stopRequested = true;
        m_runner.Cancel();
    } else if (m_state.HasAny(kStepBits)) {
        // No batch runs, so no end handling will come to clear the step bits; the build is ended
        // right here.
        m_output.AppendToTab(kBuildStopped.arg(QStringLiteral("build")));
        Abandon();
    }
}

void CBuildPipeline::Shutdown()
{
    m_quitting = true;
    m_runner.Shutdown();
}

// --- batch files ---

bool CBuildPipeline::WriteBatch(const QString& path, const QString& text)
{
    QString error;
    // Encoded in the local 8-bit form that CBatchRunner::Start decodes.
    if (!Host::WriteFileAtomically(path, text.toLocal8Bit(), &error)) {
        m_output.AppendToTab(kCannotWrite.arg(path, error));
        return false;
    }
    return true;
}

bool CBuildPipeline::StartBatch(const QString& path, const QString& step,
                                const QStringList& outputs)
{
    {
        std::lock_guard lock(m_mutex);
        // Queued before the start: the batch can end on the worker before Start returns, and its
        // end handling takes the step from the head of this queue.
        m_steps.push_back({step, outputs});
    }
    m_noticeDue = true;
    if (m_runner.Start(path)) {
        return true;
    }
    std::lock_guard lock(m_mutex);
    // A batch that was not taken gets no end handling, so its step is taken back from the tail;
    // left there, it would be matched with the next batch that ends.
    if (!m_steps.empty()) {
        m_steps.pop_back();
    }
    return false;
}

// --- Compile ---

void CBuildPipeline::Compile(const QString& activeDocument)
{
    if (!m_workspace.IsOpen()) {
        return;
    }
    const BuildJob job = SnapshotJob(m_workspace, m_settings, false);
    const std::optional<BuildSource> found =
        DocumentSource(job.sources, job.directory, activeDocument);
    if (!found) {
        return;
    }
    BuildSource entry = *found;
    // The document was matched without regard to letter case, so the path is resolved again and
    // the word for the command line is built anew from the result.
    entry.path = Host::ResolveCaseInsensitive(entry.path);
    entry.word = job.Word(entry.path);
    const QString& source = entry.path;
    const QString name = entry.entry;
    m_ui.ClearBuild();
    m_output.AppendToTab(Banner(job.name, BatchText::IsAsmSource(entry.path) ? kAssemblingBanner
                                                                             : kCompilingBanner));
    // Saved before the times are compared, so that edits still held in the editor make the source
    // newer than its object.
    if (m_hooks.saveModifiedDocuments) {
        m_hooks.saveModifiedDocuments();
    }
    const QString object = job.ObjectOf(entry);
    if (QFileInfo::exists(object) && OlderThan(source, object)) {
        m_output.AppendToTab(kSkipping.arg(name));
        return;
    }
    const QString step = BatchText::SourceStep(job.tools, entry.word, true);
    // Nothing to run for this source. The state has not been touched yet, so there is nothing to
    // undo.
    if (step.isEmpty()) {
        return;
    }
    m_state.Set(CBuildState::Compiling);
    m_stopRequested = false;
    // Exit codes do not stop a batch, so the old object goes first: one found afterwards was made
    // by this run.
    QFile::remove(object);
    const QString batch = job.Path("comp.bat");
    // If the write fails, StartBatch is not reached and no step is queued. Either failure puts the
    // state back to idle, which enables the commands again.
    if (!WriteBatch(batch, step) || !StartBatch(batch, "2", {object})) {
        m_state.Set(0);
        NotifyBuildEndedIfIdle();
    }
}

// --- Build, ReBuild All, Build && Run ---

void CBuildPipeline::Build()
{
    StartBuild(Kind::Build);
}

void CBuildPipeline::ReBuildAll()
{
    StartBuild(Kind::ReBuildAll);
}

void CBuildPipeline::BuildAndRun()
{
    StartBuild(Kind::BuildAndRun);
}

bool CBuildPipeline::StopDebuggerFirst(Kind kind)
{
    if (!m_ui.AskYesNo(kAskStopDebugger)) {
        return false;
    }
    if (m_hooks.stopDebugger) {
        m_hooks.stopDebugger();
    }
    // The build is not started here, as the session may still be ending when the hook returns;
    // OnRetryTimer looks again later.
    m_ui.ArmTimer(kind == Kind::BuildAndRun ? IUserInterface::TimerBuildAndRun
                                            : IUserInterface::TimerRebuildAll,
                  1000);
    return true;
}

void CBuildPipeline::OnRetryTimer(Kind kind)
{
    const bool sessionEnding = m_hooks.debugSessionActive && m_hooks.debugSessionActive();
    // The run-after-build bit alone does not hold the build back. With only that bit set the
    // masked value is 0 and the build starts; with the linking bit beside it the value is not 0
    // and the timer is armed again.
    if (sessionEnding || (m_state.Value() & ~CBuildState::RunAfterBuild) != 0) {
        m_ui.ArmTimer(kind == Kind::BuildAndRun ? IUserInterface::TimerBuildAndRun
                                                : IUserInterface::TimerRebuildAll,
                      1000);
        return;
    }
    StartBuild(kind);
}

void CBuildPipeline::StartBuild(Kind kind)
{
    if (!m_workspace.IsOpen()) {
        return;
    }
    if (m_hooks.debugSessionActive && m_hooks.debugSessionActive()) {
        StopDebuggerFirst(kind);
        return;
    }
    // Build && Run counts as a rebuild too: the old image is deleted and no object is kept.
    const bool rebuild = kind != Kind::Build;
    auto job = std::make_shared<BuildJob>(SnapshotJob(m_workspace, m_settings, rebuild));
    m_ui.ClearBuild();
    m_output.ClearLog();
    if (rebuild) {
        // Removed at the start, so that a rebuild that fails does not leave the image of an
        // earlier build behind.
        QFile::remove(job->Path(job->name + ".exe"));
        QFile::remove(job->hexPath);
    }
    {
        std::lock_guard lock(m_mutex);
        m_job = job;
        // A step left from an earlier command would otherwise be taken for this build's first
        // batch.
        m_steps.clear();
        if (kind == Kind::BuildAndRun) {
            m_followUp.clear();
        }
    }
    m_stopRequested = false;
    // Both bits are set from the start, so the build stays marked between its compile and link
    // batches. It also keeps the state apart from the lone compiling bit of Compile, for which
    // tool output goes to the tab and not to the log.
    m_state.Set(CBuildState::Compiling | CBuildState::Linking |
                (kind == Kind::BuildAndRun ? CBuildState::RunAfterBuild : 0));
    if (m_hooks.saveModifiedDocuments) {
        m_hooks.saveModifiedDocuments();
    }
    m_output.AppendToTabAndLog(Banner(job->name, kBuildBanner));

    QString text;
    QStringList objects;
    // Objects of other settings are not kept; their deletion below keeps the record true.
    const bool keepObjects = !rebuild && !CompileRecord::SettingsChanged(*job);
    // Must follow the comparison above, which needs the record of the earlier build.
    CompileRecord::Write(*job);
    for (const BuildSource& source : job->sources) {
        if (!source.IsCompiled()) {
            continue;
        }
        const QString object = job->ObjectOf(source);
        // With an object from 12:00, a source from 11:00 and a listed header from 12:05, the
        // source check passes but the header check fails, so the source is compiled again.
        if (keepObjects && QFileInfo::exists(object) && OlderThan(source.path, object) &&
            HeadersOlderThan(object, job->directory)) {
            m_output.AppendToTabAndLog(kSkipping.arg(source.entry));
            continue;
        }
        QFile::remove(object);
        objects << object;
        // The guard after each source ends the batch when its object was not made, so the sources
        // behind a failed one are not compiled.
        text += BatchText::SourceStep(job->tools, source.word, true) +
                BatchText::GuardLines(job->Word(object));
    }
    const QString batch = job->Path("comp.bat");
    if (!WriteBatch(batch, text)) {
        Abandon();
        return;
    }
    // For editors only: the build goes on without it.
    if (QString error; !CompileDatabase::Write(*job, &error)) {
        m_output.AppendToTabAndLog(kCannotWrite.arg(CompileDatabase::PathOf(*job), error));
    }
    {
        // Queued before anything can end, so the worker finds both in order.
        std::lock_guard lock(m_mutex);
        m_followUp.push_back(kFindMainSource);
        if (kind == Kind::BuildAndRun) {
            m_followUp.push_back(kOnGo);
        }
    }
    m_compiledThisBuild = !text.isEmpty();
    if (text.isEmpty()) {
        // No step was queued, so no batch end will clear this bit or take up the follow-up queue;
        // both are done here on the calling thread.
        m_state.Remove(CBuildState::Compiling);
        ProcessFollowUp();
        NotifyBuildEndedIfIdle();  // all up to date: no batch may have run
        return;
    }
    if (!StartBatch(batch, "2", objects)) {
        // The follow-up entries are queued by now, so the failure has to empty that queue as well
        // as reset the state; otherwise FollowUpPending would keep Build disabled.
        Abandon();
    }
}

// --- Make Library ---

void CBuildPipeline::MakeLibrary()
{
    if (!m_workspace.IsOpen()) {
        return;
    }
    auto job = std::make_shared<BuildJob>(SnapshotJob(m_workspace, m_settings, true));
    m_ui.ClearBuild();
    if (m_hooks.saveModifiedDocuments) {
        m_hooks.saveModifiedDocuments();
    }
    // Added to the state and not set, so that the bits of a build under way are kept.
    m_state.Add(CBuildState::MakingLibrary);
    m_stopRequested = false;
    {
        std::lock_guard lock(m_mutex);
        m_job = job;
    }
    QStringList outputs;
    // Deletes the objects of compiled sources, so that they are all made anew, and notes them as
    // outputs to be deleted if the step is stopped.
    auto deleteObjects = [&](const std::vector<BuildSource>& sources) {
        for (const BuildSource& s : sources) {
            if (s.IsCompiled()) {
                QFile::remove(job->ObjectOf(s));
                outputs << job->ObjectOf(s);
            }
        }
    };
    auto words = [](const std::vector<BuildSource>& sources) {
        QStringList list;
        for (const BuildSource& s : sources) {
            list << s.word;
        }
        return list;
    };
    QString text;
    for (const BuildLibrary& library : job->libraries) {
        if (FollowUpPending()) {
            m_ui.MessageBox(kNext);
        }
        deleteObjects(library.sources);
        // A library named Uart gives "LibUart.a"; the directory must end in a separator here too.
        outputs << library.directory + "Lib" + library.name + ".a";
        text += BatchText::LibraryLines(
            job->tools, {library.directory, library.name, words(library.sources), true});
    }
    if (job->libraryProject) {
        if (!job->libraries.empty()) {
            // The libraries' lines left the batch in the last library's directory.
            text += "cd " + CommandLine::Quote(job->directory) + "\r\n";
        }
        deleteObjects(job->sources);
        outputs << job->Path("Lib" + job->name + ".a");
        text += BatchText::LibraryLines(job->tools,
                                        {job->directory, job->name, words(job->sources), false});
    }
    const QString batch = job->Path("libcomp.bat");
    if (!WriteBatch(batch, text) || !StartBatch(batch, "5", outputs)) {
        // Takes away only the library bit, for the same reason that it was added and not set.
        m_state.Remove(CBuildState::MakingLibrary);
    }
}

// --- Clean ---

bool CBuildPipeline::Clean()
{
    if (!m_workspace.IsOpen()) {
        return false;
    }
    const BuildJob job = SnapshotJob(m_workspace, m_settings, false);
    CleanInputs inputs{job.directory, job.name, {}, {}, job.libraryProject};
    for (const BuildSource& s : job.sources) {
        inputs.sourcePaths << s.path;
    }
    for (const BuildLibrary& library : job.libraries) {
        inputs.libraryNames << library.name;
    }
    // The list returned names the files that could not be deleted, so an empty one means success.
    // No batch is involved, and the result is known when the call returns.
    const QStringList kept = CleanProjectDirectory(inputs);
    for (const QString& file : kept) {
        m_output.AppendToTab(QStringLiteral("Cannot delete %1\n").arg(file));
    }
    return kept.isEmpty();
}

// --- diagnostics ---

bool CBuildPipeline::OpenDiagnostic(const QString& line)
{
    if (!m_workspace.IsOpen()) {
        return false;
    }
    // The form of a diagnostic depends on the compiler style, which is read from the current
    // settings and not from the job of the last build.
    const auto location = ParseDiagnosticLine(line, m_settings.m_CompilerStyle);
    if (!location) {
        return false;
    }
    const QString path = DiagnosticFilePath(m_workspace.Main().m_directory, location->file);
    if (path.isEmpty()) {
        return false;
    }
    if (m_hooks.openAtLine) {
        m_hooks.openAtLine(path, location->line - 1);
    }
    return true;
}
