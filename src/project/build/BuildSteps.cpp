// The steps that follow the end of a batch: the follow-up queue, the search for the main
// source, the link step with its incremental rule, the HEX rewrite, summary and backup.
#include "build/BuildBackup.h"
#include "build/BuildSummary.h"
#include "build/CBuildPipeline.h"
#include "build/DiagnosticLine.h"
#include "build/MainSource.h"
#include "devices/DeviceTable.h"
#include "hex/IntelHex.h"
#include "host/AtomicFile.h"
#include "host/FileTime.h"
#include "host/Paths.h"
#include "seam/IUserInterface.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// A missing file gives 0, older than any real time, so it never raises the newest time in the link
// step.
std::int64_t TimeOf(const QString& path)
{
    return Host::FileModificationTime(path).value_or(0);
}

// Checks the linked image whole and rewrites it in 16-byte records; the reason when it cannot.
QString RewriteImage(const QString& hexPath)
{
    if (QFileInfo(hexPath).size() == 0) {
        return hexPath + QStringLiteral(": empty, the linker wrote no record (a full disk?)");
    }
    QString error;
    return NormaliseHexFile(hexPath, &error) ? QString() : error;
}

// Beside the HEX: what it was linked from (the text of link.bat), so that a changed object list
// or link command relinks.
QString LinkRecordPath(const BuildJob& job)
{
    return job.Path(job.name + ".objects");
}

QByteArray LinkedFrom(const BuildJob& job)
{
    QFile file(LinkRecordPath(job));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

void CBuildPipeline::RecordLink(const BuildJob& job)
{
    QString text;
    {
        std::lock_guard lock(m_mutex);
        text = m_linkText;
    }
    // Without the record the next Build links again, which is only slower.
    Host::WriteFileAtomically(LinkRecordPath(job), text.toLocal8Bit(), nullptr);
}

void CBuildPipeline::OnBatchEnded(const QString& /*path*/)
{
    Step ended;
    {
        std::lock_guard lock(m_mutex);
        if (!m_steps.empty()) {
            ended = m_steps.front();
            m_steps.pop_front();
        }
    }
    if (m_stopRequested || m_quitting) {
        // The tools were ended (at quit too): what they were writing is not to be trusted.
        DiscardStoppedStep(ended.code, ended.outputs);
        return;
    }
    const QString& step = ended.code;
    if (step == u"2") {
        m_state.Remove(CBuildState::Compiling);
        ProcessFollowUp();
    } else if (step == u"3") {
        AfterLink();
    } else if (step == u"5") {
        m_state.Remove(CBuildState::MakingLibrary);
    }
}

void CBuildPipeline::DiscardStoppedStep(const QString& step, const QStringList& outputs)
{
    for (const QString& file : outputs) {
        QFile::remove(Host::ResolveCaseInsensitive(file));
    }
    if (m_quitting) {
        return;  // the application quits: no next step, nobody to tell
    }
    {
        std::lock_guard lock(m_mutex);
        if (!m_steps.empty()) {
            return;  // a later batch of the same build still winds down and reports
        }
    }
    const QString name = step == u"3" ? QStringLiteral("link")
                         : step == u"5" ? QStringLiteral("library")
                                        : QStringLiteral("compile");
    m_output.AppendToTab(kBuildStopped.arg(name));
    m_stopRequested = false;
    Abandon();
}

// Runs one follow-up per call. With kFindMainSource and kOnGo queued, the end of the compile takes
// the first, and AfterLink calls here again for the second once the link has succeeded.
void CBuildPipeline::ProcessFollowUp()
{
    QString action;
    {
        std::lock_guard lock(m_mutex);
        if (m_followUp.empty()) {
            return;
        }
        action = m_followUp.front();
        m_followUp.pop_front();
    }
    if (action == kFindMainSource) {
        RunFindMainSource();
    } else if (action == kOnGo) {
        Go();
    }
}

void CBuildPipeline::Abandon()
{
    {
        std::lock_guard lock(m_mutex);
        m_followUp.clear();
    }
    ReportResult(false);
    m_state.Set(0);  // last: idle lets the next command in
    NotifyBuildEndedIfIdle();  // when it ended before a batch ran, the runner will not tell
}

void CBuildPipeline::ReportResult(bool ok)
{
    if (m_quitting) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_lastResult = ok;
        m_resultToNotify = ok;
    }
    m_noticeDue = true;
    if (m_hooks.buildResult) {
        m_hooks.buildResult(ok);
    }
}

void CBuildPipeline::NotifyBuildEndedIfIdle()
{
    if (m_quitting || m_runner.IsRunning() || FollowUpPending() || !m_noticeDue.exchange(false)) {
        return;
    }
    std::optional<bool> result;
    {
        std::lock_guard lock(m_mutex);
        result = std::exchange(m_resultToNotify, std::nullopt);
    }
    std::lock_guard lock(m_listenerMutex);
    for (const auto& [id, listener] : m_listeners) {
        listener(result);
    }
}

int CBuildPipeline::AddBuildEndedListener(BuildEndedListener listener)
{
    std::lock_guard lock(m_listenerMutex);
    m_listeners.emplace_back(m_nextListenerId, std::move(listener));
    return m_nextListenerId++;
}

void CBuildPipeline::RemoveBuildEndedListener(int id)
{
    std::lock_guard lock(m_listenerMutex);
    std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}

bool CBuildPipeline::CompileReportedErrors(const QString& log, int style)
{
    for (QStringView line : QStringView(log).split(u'\n')) {
        if (ParseDiagnosticLine(line, style) && line.contains(u"error", Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

void CBuildPipeline::RunFindMainSource()
{
    const auto job = Job();
    if (!job) {
        return;
    }
    const MainSourceResult main = FindMainSource(*job);
    if (main.index >= 0 || main.missingAsm.isEmpty()) {
        RunLinkStep(main.index);
        return;
    }
    const QString missing = kCannotFindAssembly.arg(main.missingAsm);
    if (CompileReportedErrors(m_output.Log(), job->tools.style)) {
        // The compiler's errors explain the missing file; boxes would point away from them.
        m_output.AppendToTab(missing + u'\n' + kNotFoundMain + u'\n');
    } else {
        m_ui.MessageBox(missing);
        m_ui.MessageBox(kNotFoundMain);
    }
    if ((m_state.Value() & CBuildState::RunAfterBuild) != 0) {
        std::lock_guard lock(m_mutex);
        if (!m_followUp.empty()) {
            m_followUp.pop_front();
        }
    }
    // No summary follows: the macro engine learns of the failure here.
    ReportResult(false);
    m_state.Remove(CBuildState::Linking | CBuildState::RunAfterBuild);
}

void CBuildPipeline::RunLinkStep(int mainIndex)
{
    const auto job = Job();
    if (!job) {
        return;
    }
    if (mainIndex < 0 || static_cast<std::size_t>(mainIndex) >= job->sources.size()) {
        m_output.AppendToTab(kCannotLink.arg(QString()));
        Abandon();
        return;
    }
    const BuildSource& main = job->sources[static_cast<std::size_t>(mainIndex)];
    const QString mainObject = job->ObjectOf(main);
    if (!QFileInfo::exists(mainObject)) {
        m_output.AppendToTab(kCannotLink.arg(mainObject));
        Abandon();
        return;
    }
    std::int64_t newest = TimeOf(mainObject);
    BatchText::LinkObjects objects{job->Word(mainObject), {}, {}};
    QString guards = BatchText::GuardLines(job->Word(mainObject));
    for (std::size_t i = 0; i < job->sources.size(); ++i) {
        const BuildSource& source = job->sources[i];
        if (static_cast<int>(i) == mainIndex || !source.IsCompiled()) {
            continue;
        }
        const QString object = job->ObjectOf(source);
        const bool exists = QFileInfo::exists(object);
        if (BatchText::IsCSource(source.path) && !exists) {
            m_output.AppendToTab(kCannotLink.arg(object));
            Abandon();
            return;
        }
        // An assembled object also counts when it is newer: a changed `.asm` must relink.
        if (exists) {
            newest = std::max(newest, TimeOf(object));
        }
        objects.others << job->Word(object);
        guards += BatchText::GuardLines(job->Word(object));
    }
    for (const BuildLibrary& library : job->libraries) {
        const QString archive = "Lib" + library.name + ".a";
        const QString from = Host::ResolveCaseInsensitive(library.directory + archive);
        const QString to = job->Path(archive);
        // A rebuilt library must relink the program as a changed object does.
        newest = std::max(newest, TimeOf(from));
        if (!QFileInfo(from).isFile()) {
            // The link then fails on the missing archive; the user learns which one and where.
            m_output.AppendToTabAndLog(kMissingLibrary.arg(from));
        } else if (QFileInfo(from).absoluteFilePath() != QFileInfo(to).absoluteFilePath()) {
            QFile::remove(to);
            if (!QFile::copy(from, to)) {
                m_output.AppendToTabAndLog(kCannotCopyLibrary.arg(from, to));
            }
        }
        objects.libraries << library.name;
    }
    const QString linkText = guards + BatchText::LinkCommand(job->tools, objects, job->name);
    // The image is up to date only when this build compiled nothing (a HEX dated in the future
    // still gets the new objects) and it was linked from the same objects and command.
    if (!job->rebuild && !m_compiledThisBuild && QFileInfo::exists(job->hexPath) &&
        newest < TimeOf(job->hexPath) && LinkedFrom(*job) == linkText.toLocal8Bit()) {
        m_output.AppendToTabAndLog(kSkippingLink);
        ProduceSummary(*job);
        m_state.Remove(CBuildState::Linking);
        return;
    }
    QFile::remove(Host::ResolveCaseInsensitive(job->Path("target_code.ihex")));
    QFile::remove(job->hexPath);
    QFile::remove(LinkRecordPath(*job));
    {
        std::lock_guard lock(m_mutex);
        m_linkText = linkText;
    }
    const QString batch = job->Path("link.bat");
    const QStringList outputs{job->hexPath, job->Path("Target_code.ihex"),
                              job->Path(job->name + ".cdb"), LinkRecordPath(*job)};
    if (!WriteBatch(batch, linkText) || !StartBatch(batch, "3", outputs)) {
        Abandon();
    }
}

void CBuildPipeline::AfterLink()
{
    const auto job = Job();
    if (!job) {
        return;
    }
    const QString produced = Host::ResolveCaseInsensitive(job->Path("Target_code.ihex"));
    if (QFileInfo::exists(produced)) {
        QFile::remove(job->hexPath);
        QFile::rename(produced, job->hexPath);
    }
    if (!QFileInfo::exists(job->hexPath)) {
        // Nothing to run and no summary to tell the macro engine: the build failed.
        {
            std::lock_guard lock(m_mutex);
            m_followUp.clear();
        }
        ReportResult(false);
        m_state.Remove(CBuildState::Linking | CBuildState::RunAfterBuild);
        return;
    }
    if (const QString problem = RewriteImage(job->hexPath); !problem.isEmpty()) {
        // Deleted, so that the next Build links again instead of taking it as up to date.
        QFile::remove(job->hexPath);
        m_output.AppendToTabAndLog(kUnusableImage.arg(problem));
        {
            std::lock_guard lock(m_mutex);
            m_followUp.clear();
        }
        ReportResult(false);
        m_state.Remove(CBuildState::Linking | CBuildState::RunAfterBuild);
        return;
    }
    RecordLink(*job);
    ProduceSummary(*job);
    m_state.Remove(CBuildState::Linking);
    ProcessFollowUp();
}

void CBuildPipeline::ProduceSummary(const BuildJob& job)
{
    // The map is named after the whole project name where the tools keep it (New style), else
    // after the name up to its first '.'.
    QString map = job.Path(job.name + ".map");
    if (!QFileInfo::exists(map)) {
        map = job.Path(job.name.section(u'.', 0, 0) + ".map");
    }
    const SummaryFigures figures = BuildSummary::Compute(job.tools.style, job.hexPath, map);
    m_output.ShowLogAgain(BuildSummary::TrimLog,
                          BuildSummary::FiguresText(job.tools.style, figures));
    if (figures.sum == 0) {
        ReportResult(false);
        return;
    }
    ReportResult(true);
    QStringList sources;
    for (const BuildSource& s : job.sources) {
        sources << s.path;
    }
    QStringList failed;
    MakeBackup({job.backupType, job.directory, job.hexPath, sources, job.workspaceFile, m_clock()},
               &failed);
    for (const QString& file : failed) {
        m_output.AppendToTab(QStringLiteral("Cannot back up %1\n").arg(file));
    }
}

// Chooses between the flash update and the debugger. The flash branch clears RunAfterBuild itself;
// on the debugger branch the bit stays set for startProgram to deal with, and is cleared here only
// when that hook is empty.
void CBuildPipeline::Go()
{
    const auto job = Job();
    const QString device = job ? job->tools.device : QString();
    const bool session = m_hooks.debugSessionActive && m_hooks.debugSessionActive();
    if ((IsFlashOnly(device) || IsSmallPage(device)) && !session) {
        m_state.Remove(CBuildState::RunAfterBuild);
        if (m_hooks.startFlashUpdate) {
            m_hooks.startFlashUpdate();
        }
        return;
    }
    if (m_hooks.startProgram) {
        m_hooks.startProgram();
    } else {
        m_state.Remove(CBuildState::RunAfterBuild);
    }
}
