#include "workspace/CWorkspace.h"

#include "devices/DeviceTable.h"

#include "host/AtomicFile.h"
#include "host/Paths.h"
#include "seam/IUserInterface.h"
#include "settings/CSettingsStore.h"
#include "workspace/NumberedSection.h"
#include "workspace/ProjectLoader.h"
#include "workspace/WorkspaceOption.h"
#include "workspace/WorkspacePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString UserProfilePath(const CSettingsStore& settings)
{
    const QString dir =
        settings.m_SystemPath.isEmpty() ? Host::SystemDirectory() : settings.m_SystemPath;
    return Host::WithTrailingSeparator(dir) + CWorkspace::kUserProfileName;
}

}  // namespace

// m_ui and m_main are declared before m_project, so both exist when m_project is built. Reading
// the recent list here fills it before the first menu; a read error is not shown until
// AddToRecentList meets one.
CWorkspace::CWorkspace(CSettingsStore& settings, IUserInterface& ui)
    : m_settings(settings),
      m_ui(ui),
      m_project(m_main, Reporter()),
      m_recent(UserProfilePath(settings))
{
    m_recent.ReadList();
}

bool CWorkspace::IsLibraryProject() const
{
    return m_settings.m_LibraryProject;
}

// The index is checked by at(), which throws std::out_of_range. A negative index becomes a huge
// unsigned value and throws as well.
const CProjectRecord& CWorkspace::Library(int index) const
{
    return m_main.m_libraries.at(static_cast<std::size_t>(index));
}

void CWorkspace::ReportWriteFailure(const QString& path)
{
    m_ui.MessageBox(kCannotWrite.arg(path));
}

// The callback holds this, so it must not outlive the workspace. A copied workspace would also
// report through the original, which the deleted copy operations rule out.
CProjectFile::FailureReport CWorkspace::Reporter()
{
    return [this](const QString& path) { ReportWriteFailure(path); };
}

void CWorkspace::ResetMainWindow()
{
    if (m_hooks.resetMainWindow) {
        m_hooks.resetMainWindow();
    }
}

void CWorkspace::RebuildFileView()
{
    m_fileView.Rebuild(m_main);
    if (m_hooks.fileViewChanged) {
        m_hooks.fileViewChanged();
    }
}

void CWorkspace::AddToRecentList()
{
    if (!m_recordsRecent) {
        return;
    }
    // Read again: another instance of the IDE may have changed it. A profile that cannot be read
    // is never replaced by one that lost its other sections.
    const bool readable = m_recent.ReadList();
    // Added even after a failed read, so the list in memory shows this workspace although the
    // profile is not written.
    m_recent.Add(m_main.WorkspaceFile());
    if (!readable) {
        m_ui.MessageBox(kCannotOpen.arg(m_recent.ProfilePath(), m_recent.ReadError()));
    } else if (!m_recent.WriteList()) {
        ReportWriteFailure(m_recent.ProfilePath());
    }
}

QString CWorkspace::OpenFailure(const QString& path)
{
    // The directory is tested first because a missing file is no error to the load below, so a
    // missing directory could pass for a new project.
    const QFileInfo directory(Host::DirectoryOf(path));
    if (!directory.isDir()) {
        return directory.exists() ? QStringLiteral("not a directory")
                                  : QStringLiteral("the directory does not exist");
    }
    CProfileFile file(path);
    file.Load();
    return file.LoadError();  // empty for a file that was read, or that does not exist yet
}

// False only when the user refused to stop the debugger. Callers must then give up before changing
// anything.
bool CWorkspace::CloseIfOpen()
{
    return !m_open || CloseWorkspace() == 0;
}

// --- create, open, save, close ---

QString CWorkspace::DefaultNewLocation() const
{
    return m_open ? m_main.m_directory : Host::WithTrailingSeparator(QDir::currentPath());
}

// Builds the file from nothing: one target, an empty source list and the tool keys, plus the
// library mark and the full settings on request. It does not touch the workspace state, so the
// caller decides what a failure means.
bool CWorkspace::WriteNewProjectFile(const QString& path, const QString& name, bool library,
                                     bool withSettings)
{
    CProfileFile file(path);  // not loaded: a new file replaces whatever was there
    file.Write(CProjectFile::kTargetSection, "1", name + ".exe");
    file.Write(CProjectFile::kSourceSection, NumberedSection::kCount, "0");
    WorkspaceOption::WriteToolKeys(file, m_settings);
    if (library) {
        file.Write(CProjectFile::kOptionSection, "ForLibrary", "1");
    }
    if (withSettings) {
        WorkspaceOption::WriteSettings(file, m_settings);
    }
    if (!file.Save()) {
        ReportWriteFailure(path);
        return false;
    }
    return true;
}

CWorkspace::CreateResult CWorkspace::NewWorkspace(const QString& name, const QString& location,
                                                  bool makeLibrary)
{
    if (name.isEmpty()) {
        m_ui.MessageBox(kInsertProjectName);
        return CreateResult::NameMissing;
    }
    const QString directory = WorkspacePaths::AbsoluteDirectory(location);
    const QString path =
        Host::ResolveCaseInsensitive(directory + name + CProjectRecord::kExtension);
    // Asked before the open workspace is closed, so that answering no leaves it open and
    // untouched.
    if (QFileInfo::exists(path) && !m_ui.AskYesNo(kAskNewProject)) {
        return CreateResult::Abandoned;
    }
    // Closing saves the open workspace and empties its hardware breakpoints and libraries,
    // which would otherwise pass into the new project.
    if (!CloseIfOpen()) {
        return CreateResult::Abandoned;
    }
    ResetMainWindow();
    // The directory has to exist before the file is saved into it. A failure here is not checked
    // and shows up as a failed write below.
    QDir().mkpath(directory);
    // The defaults are set only after the close, because closing saves the settings into the old
    // project's file. Set earlier, they would overwrite that project's device and compiler.
    m_settings.m_Device = kDefaultDeviceOption;
    m_settings.SetCompilerByName("New");
    if (!WriteNewProjectFile(path, name, makeLibrary, true)) {
        return CreateResult::Failed;
    }
    // Reached only once the file is written, so a failed write leaves no workspace open.
    m_open = true;
    m_main = CProjectRecord{};
    m_main.m_name = name;
    m_main.m_directory = directory;
    m_main.m_hexFileName = name + ".hex";
    m_settings.m_LibraryProject = makeLibrary;
    RebuildFileView();
    // Needs the record filled in above, since WorkspaceFile() is empty for a record without a
    // name.
    AddToRecentList();
    return CreateResult::Created;
}

bool CWorkspace::OpenWorkspace(const QString& directory, const QString& name)
{
    if (name.isEmpty()) {
        return false;
    }
    CProjectRecord record;
    record.m_name = name;
    // A directory named in another letter case (a recent entry written on Windows) is the one
    // the file system has.
    record.m_directory = Host::WithTrailingSeparator(
        Host::ResolveCaseInsensitive(WorkspacePaths::AbsoluteDirectory(directory)));
    // Refused before anything changes: an unreadable file must not open as an empty project
    // that overwrites the settings and enters the recent list.
    const QString failure = OpenFailure(record.WorkspaceFile());
    if (!failure.isEmpty()) {
        m_ui.MessageBox(kCannotOpen.arg(record.WorkspaceFile(), failure));
        return false;
    }
    if (!CloseIfOpen()) {
        return false;
    }
    ResetMainWindow();
    m_open = true;
    m_main = std::move(record);
    m_hwBreakpoints.clear();
    // What a save killed part-way left beside the workspace (the file itself is whole).
    Host::RemoveStaleSaveTemporaries(m_main.WorkspaceFile());
    ProjectLoader::LoadMain(m_main, m_settings, &m_hwBreakpoints, Reporter());
    m_settings.m_LibraryProject =
        CProfileFile::ReadString(m_main.WorkspaceFile(), CProjectFile::kOptionSection,
                                 "ForLibrary") == u"1";
    RebuildFileView();
    AddToRecentList();
    RestoreOpenFiles();
    return true;
}

// A relative path is taken from the current directory. "/w/my.demo.tvp" gives "/w/" and "my.demo"
// (11 characters less 4), "/w/my.demo.txt" gives "my", and a name without any '.' is kept whole.
CWorkspace::PathParts CWorkspace::SplitWorkspacePath(const QString& path)
{
    const QString absolute = QDir::current().absoluteFilePath(Host::ToHostPath(path));
    const QString file = Host::FileNameOf(absolute);
    // The name is the file name less ".tvp"; only for another ending is it cut at the first
    // '.', so that "my.demo.tvp" opens itself and not "my.tvp".
    qsizetype cut = file.size() - CProjectRecord::kExtension.size();
    if (!file.endsWith(CProjectRecord::kExtension, Qt::CaseInsensitive)) {
        cut = file.indexOf(u'.');
    }
    return {Host::DirectoryOf(absolute), cut < 0 ? file : file.left(cut)};
}

bool CWorkspace::OpenWorkspaceFile(const QString& path)
{
    const PathParts parts = SplitWorkspacePath(path);
    return OpenWorkspace(parts.directory, parts.name);
}

bool CWorkspace::OpenRecent(int index)
{
    // Read again so that the index applies to the list as the profile has it now, including
    // changes by another instance.
    m_recent.ReadList();
    const QString path = m_recent.Entry(index);
    if (path.isEmpty() || !CloseIfOpen()) {
        return false;
    }
    QFile file(path);
    // Unlike OpenWorkspace, which accepts a missing file as an empty project, a recent entry must
    // name an existing regular file. Testing isFile() first also avoids opening a FIFO, which
    // could block.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    file.close();
    const PathParts parts = SplitWorkspacePath(path);
    return OpenWorkspace(parts.directory, parts.name);
}

// True means that the argument was taken as a workspace path, even if opening it then failed and
// was reported. The extension may stand anywhere in the argument, in any letter case.
bool CWorkspace::OpenFromCommandLine(const QString& argument)
{
    if (!argument.contains(CProjectRecord::kExtension, Qt::CaseInsensitive)) {
        return false;
    }
    const PathParts parts = SplitWorkspacePath(argument);
    OpenWorkspace(parts.directory, parts.name);
    return true;
}

// Having no open workspace counts as success, unlike in WriteStyle and WriteBackupType.
bool CWorkspace::SaveWorkspace()
{
    if (!m_open) {
        return true;
    }
    CProfileEdit edit(m_main.WorkspaceFile());
    WorkspaceOption::WriteSettings(edit.File(), m_settings);
    // The last argument is 0 here but 1 for the source breakpoints, whose keys start at 1.
    NumberedSection::Rewrite(edit.File(), CProjectFile::kHwBreakpointSection, m_hwBreakpoints, 0);
    if (edit.Commit()) {
        return true;
    }
    ReportWriteFailure(edit.Path());
    return false;
}

int CWorkspace::CloseWorkspace()
{
    if (!m_open) {
        return 0;
    }
    const bool debugging = m_hooks.debugSessionActive && m_hooks.debugSessionActive();
    if (debugging && !m_ui.MacroRunning() && !m_ui.AskYesNo(kAskStopDebugger)) {
        return 1;
    }
    // The documents close before the session ends, as at exit: Cancel on a save question keeps
    // the workspace, its documents and the session as they were.
    if (m_hooks.closeAllDocuments && !m_hooks.closeAllDocuments()) {
        return 1;
    }
    if (debugging && m_hooks.endDebugSession) {
        m_hooks.endDebugSession();
    }
    SaveWorkspace();
    m_settings.m_LibraryProject = false;
    m_open = false;
    m_hwBreakpoints.clear();
    m_main = CProjectRecord{};
    m_fileView.Clear();
    if (m_hooks.fileViewChanged) {
        m_hooks.fileViewChanged();
    }
    // Nothing of the closed project's last session stays in the debug windows.
    ResetMainWindow();
    return 0;
}

// --- section operations with workspace state ---

bool CWorkspace::SaveHwBreakpoints()
{
    return m_project.WriteHwBreakpoints(m_hwBreakpoints);
}

void CWorkspace::LoadHwBreakpoints()
{
    // Appends, so entries already in the list stay in front of those read.
    m_hwBreakpoints << m_project.ReadHwBreakpoints();
}

void CWorkspace::NoteOpenFile(const QString& path)
{
    if (m_open && !m_restoringOpenFiles) {
        m_project.AddOpenFile(path);
    }
}

void CWorkspace::NoteClosedFile(const QString& path)
{
    if (m_open) {
        m_project.RemoveOpenFile(path);
    }
}

// Reopens the documents listed in the project file. Entries are resolved to full paths and those
// without a regular file are dropped; with the directory "/w/", the entry "main.c" becomes
// "/w/main.c". The list is written back only if this changed it.
void CWorkspace::RestoreOpenFiles()
{
    if (!m_open) {
        return;
    }
    const QStringList entries = m_project.OpenFiles();
    QStringList kept;
    for (const QString& entry : entries) {
        // Entries written on Windows or before the project moved name the file by another path.
        const QString path = WorkspacePaths::Resolve(m_main.m_directory, entry);
        if (!entry.isEmpty() && QFileInfo(path).isFile()) {
            kept << path;
        }
    }
    if (kept != entries) {
        m_project.RewriteOpenFiles(kept);
    }
    // While this is set, NoteOpenFile ignores the documents opened by the hook. They are in the
    // file already, and adding them would edit it once per document.
    m_restoringOpenFiles = true;
    for (const QString& path : kept) {
        if (m_hooks.openDocument) {
            m_hooks.openDocument(path);
        }
    }
    m_restoringOpenFiles = false;
}

// With a workspace open, the file's value replaces the one in the settings store; otherwise the
// stored value is returned as it is.
int CWorkspace::ReadStyle()
{
    if (m_open) {
        CProfileFile file(m_main.WorkspaceFile());
        file.Load();
        m_settings.m_CompilerStyle = WorkspaceOption::ReadStyle(file);
    }
    return m_settings.m_CompilerStyle;
}

int CWorkspace::ReadBackupType()
{
    if (m_open) {
        CProfileFile file(m_main.WorkspaceFile());
        file.Load();
        m_settings.m_BackupType = WorkspaceOption::ReadBackupType(file);
    }
    return m_settings.m_BackupType;
}

// Writes this one key, where SaveWorkspace writes the settings as a whole, so other changed
// settings do not reach the file yet. False when no workspace is open.
bool CWorkspace::WriteStyle()
{
    if (!m_open) {
        return false;
    }
    CProfileEdit edit(m_main.WorkspaceFile());
    edit.File().Write(CProjectFile::kOptionSection, "CompilerStyle",
                      QString::number(m_settings.m_CompilerStyle));
    if (edit.Commit()) {
        return true;
    }
    ReportWriteFailure(edit.Path());
    return false;
}

bool CWorkspace::WriteBackupType()
{
    if (!m_open) {
        return false;
    }
    CProfileEdit edit(m_main.WorkspaceFile());
    edit.File().Write(CProjectFile::kOptionSection, "BackupType",
                      QString::number(m_settings.m_BackupType));
    // A failed commit leaves the value in the settings store, so a later SaveWorkspace works from
    // the new value.
    if (edit.Commit()) {
        return true;
    }
    ReportWriteFailure(edit.Path());
    return false;
}
