// The file and library commands of the workspace.
#include "workspace/CWorkspace.h"

#include "host/AtomicFile.h"
#include "host/Paths.h"
#include "seam/IUserInterface.h"
#include "settings/CSettingsStore.h"
#include "workspace/NumberedSection.h"
#include "workspace/ProjectLoader.h"
#include "workspace/WorkspacePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

namespace {

// The index stands in brackets after the name and counts from 0, so Key("LibPath", 0) gives
// "LibPath(0)".
QString Key(const char* name, int i)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

QString FileTitle(const QString& path)
{
    const QString name = Host::FileNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last extension goes: "a.b.c" gives "a.b". A dot at position 0 belongs to the name,
    // so ".c" stays whole, and -1 means there is no dot.
    return dot <= 0 ? name : name.left(dot);
}

// Decides which selected entries RemoveSelectedFiles takes out of a project; the letter case of
// the extension does not matter.
bool IsProjectFileName(const QString& text)
{
    for (const char* ext : {".c", ".asm", ".h"}) {
        if (text.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A library's pointer leads into the m_libraries vector, so adding or erasing a library, or
// reloading the main project, leaves it dangling; fetch it again afterwards. An index outside the
// list gives null, which callers must check.
CProjectRecord* CWorkspace::ProjectAt(int index)
{
    if (index == CFileView::kMainProject) {
        return &m_main;
    }
    if (index < 0 || index >= LibraryCount()) {
        return nullptr;
    }
    return &m_main.m_libraries[static_cast<std::size_t>(index)];
}

// Replaces the record's lists with what its workspace file holds, so an edit must be on disk
// before this runs. For the main project it also applies the file's options to the settings store
// and rebuilds the attached libraries. A library whose file is absent ends up without sources.
void CWorkspace::ReloadProject(int index)
{
    if (index == CFileView::kMainProject) {
        // Not the hardware breakpoints: they are in the list already, maybe changed since.
        ProjectLoader::LoadMain(m_main, m_settings, nullptr, Reporter());
    } else if (CProjectRecord* library = ProjectAt(index)) {
        ProjectLoader::LoadLibrary(*library);
    }
}

// A full list still lets through a path it already holds, by bare name or by path, since that
// needs no new entry. The message is shown here, so a caller only has to stop.
bool CWorkspace::AtSourceLimit(const CProjectFile& project, const QString& path)
{
    if (project.SourceCount() < CProjectRecord::kMaxSources ||
        project.ContainsSource(Host::FileNameOf(path)) || project.ContainsSource(path)) {
        return false;
    }
    m_ui.MessageBox(kTooManySources);
    return true;
}

// --- files ---

bool CWorkspace::AddFiles(const QStringList& paths)
{
    if (!m_open) {
        return false;
    }
    const int target = m_fileView.TargetProject();
    CProjectRecord* record = ProjectAt(target);
    if (record == nullptr) {
        return false;
    }
    CProjectFile project(*record, Reporter());
    bool ok = true;
    for (const QString& chosen : paths) {
        // A relative path is taken from the current directory, and HostFile then settles its
        // spelling, so the checks and the object's name below work on the same path.
        const QString path =
            WorkspacePaths::HostFile(QDir::current().absoluteFilePath(Host::ToHostPath(chosen)));
        if (m_project.ContainsSource(Host::FileNameOf(path))) {
            continue;  // already a source of the main project
        }
        if (AtSourceLimit(project, path)) {
            break;
        }
        // AddSource stands before the && so that it still runs for later files after one has
        // failed, while ok stays false.
        ok = project.AddSource(path) && ok;
        QFile::remove(WorkspacePaths::ObjectFileOf(path, m_settings.m_CompilerStyle));
    }
    ReloadProject(target);
    RebuildFileView();
    // SaveWorkspace comes first for the same reason: the workspace is saved even when a source
    // could not be added.
    return SaveWorkspace() && ok;
}

bool CWorkspace::AddNewFile(const QString& fileName)
{
    if (!m_open || fileName.isEmpty()) {
        return false;
    }
    const int target = m_fileView.TargetProject();
    CProjectRecord* record = ProjectAt(target);
    if (record == nullptr) {
        return false;
    }
    CProjectFile project(*record, Reporter());
    const QString path = WorkspacePaths::HostFile(record->m_directory + fileName);
    if (AtSourceLimit(project, path)) {
        return false;
    }
    // The question is put only when the file exists. Answering no keeps its contents and still
    // adds it as a source; yes replaces it with the header line below.
    const bool create = !QFileInfo::exists(path) || m_ui.AskYesNo(kAskNewFile);
    if (create) {
        // The comment sign follows the language: "main.asm" starts with "; File : main", while
        // "main.c" starts with "// File : main".
        const QString format = path.endsWith(QLatin1String(".asm"), Qt::CaseInsensitive)
                                   ? QStringLiteral("; File : %1 \n")
                                   : QStringLiteral("// File : %1 \n");
        // A failed write leaves before AddSource, so the source list does not gain a file that was
        // never written.
        if (!Host::WriteFileAtomically(path, format.arg(FileTitle(path)).toUtf8())) {
            ReportWriteFailure(path);
            return false;
        }
    }
    const bool ok = project.AddSource(path);
    if (m_hooks.openDocument) {
        m_hooks.openDocument(path);
    }
    // Only newly written contents make an old object stale; a file kept as it was keeps its object
    // too.
    if (create) {
        QFile::remove(WorkspacePaths::ObjectFileOf(path, m_settings.m_CompilerStyle));
    }
    ReloadProject(target);
    RebuildFileView();
    return ok;
}

// Breakpoints are held as editor marks, in the hardware list and by the project, and the three are
// cleared together so that they keep agreeing. The hook is tested first because calling an empty
// std::function throws.
void CWorkspace::ClearAllBreakpoints()
{
    if (m_hooks.clearBreakpointMarks) {
        m_hooks.clearBreakpointMarks();
    }
    m_hwBreakpoints.clear();
    m_project.ClearBreakpoints();
}

bool CWorkspace::RemoveSelectedFiles()
{
    if (!m_open) {
        return false;
    }
    ClearAllBreakpoints();
    // The selection is copied out before anything is removed, because the ids belong to the view
    // as it stands now and the view is rebuilt at the end.
    std::vector<std::pair<int, QString>> removals;  // owning project, entry
    for (int id : m_fileView.Selection()) {
        const CFileView::Node& node = m_fileView.At(id);
        if (node.kind == CFileView::Kind::File && IsProjectFileName(node.text)) {
            removals.emplace_back(m_fileView.TargetProjectOf(id), node.text);
        }
    }
    bool ok = true;
    // Keyed by project, so a project that lost several files is reloaded once. The reloads wait
    // until the removals are done, because reloading the main project rebuilds the vector that
    // ProjectAt points into.
    std::map<int, bool> touched;
    for (const auto& [index, entry] : removals) {
        CProjectRecord* record = ProjectAt(index);
        if (record == nullptr) {
            continue;
        }
        ok = CProjectFile(*record, Reporter()).RemoveSource(entry) && ok;
        // Only an object inside the owning project's directory: the entry comes from the file,
        // and a source kept elsewhere has its object rebuilt before it is ever linked again.
        const QString object =
            WorkspacePaths::ObjectFileOf(record->SourcePath(entry), m_settings.m_CompilerStyle);
        if (WorkspacePaths::IsInside(record->m_directory, object)) {
            QFile::remove(object);
        }
        touched[index] = true;
    }
    for (const auto& [index, unused] : touched) {
        ReloadProject(index);
    }
    RebuildFileView();
    return ok;
}

// --- libraries ---

bool CWorkspace::WriteLibrarySection()
{
    CProfileEdit edit(m_main.WorkspaceFile());
    CProfileFile& file = edit.File();
    const QString& section = CProjectFile::kLibrarySection;
    // The lists in memory have already changed when this runs, so the file's own count is needed
    // to find the old entries. With three in the file and one just removed, max(3, 2) clears
    // indexes 0 to 2 and the next loop writes 0 and 1; clearing only two would leave "LibPath(2)"
    // behind.
    const int old = std::max(NumberedSection::ReadCount(file, section), LibraryCount());
    for (int i = 0; i < old; ++i) {
        for (const char* name : {"LibPath", "LibProjectPath", "LibProjectName"}) {
            file.Write(section, Key(name, i), std::nullopt);
        }
    }
    // The three text lists run in parallel; value(i) gives an empty text where one of them is
    // shorter.
    for (int i = 0; i < m_main.m_libProjectNames.size(); ++i) {
        file.Write(section, Key("LibPath", i), m_main.m_libPaths.value(i));
        file.Write(section, Key("LibProjectPath", i), m_main.m_libProjectPaths.value(i));
        file.Write(section, Key("LibProjectName", i), m_main.m_libProjectNames.value(i));
    }
    file.Write(section, NumberedSection::kCount, QString::number(m_main.m_libProjectNames.size()));
    if (edit.Commit()) {
        return true;
    }
    ReportWriteFailure(edit.Path());
    return false;
}

CWorkspace::CreateResult CWorkspace::NewLibrary(const QString& name, const QString& location)
{
    if (!m_open) {
        return CreateResult::Abandoned;  // the library would have no project to attach to
    }
    if (name.isEmpty()) {
        m_ui.MessageBox(kInsertProjectName);
        return CreateResult::NameMissing;
    }
    if (LibraryCount() >= CProjectRecord::kMaxLibraries) {
        m_ui.MessageBox(kTooManyLibraries);
        return CreateResult::Abandoned;
    }
    // Location "/p/lib" becomes "/p/lib/", so a library named "delay" gets its archive path as
    // "/p/lib/delay.a".
    const QString directory = WorkspacePaths::AbsoluteDirectory(location);
    const QString path =
        Host::ResolveCaseInsensitive(directory + name + CProjectRecord::kExtension);
    // An existing project there would lose its source list to the new file: ask first.
    if (QFileInfo::exists(path) && !m_ui.AskYesNo(kAskNewProject)) {
        return CreateResult::Abandoned;
    }
    QDir().mkpath(directory);
    // The project file is written before anything is attached, so a failure here leaves the main
    // project's lists as they were.
    if (!WriteNewProjectFile(path, name, true, false)) {
        return CreateResult::Failed;
    }
    CProjectRecord library;
    library.m_name = name;
    library.m_directory = directory;
    library.m_hexFileName = name + ".hex";
    // The three text lists and m_libraries share one index, so all four must grow together;
    // RemoveSelectedLibrary erases the same position from each.
    m_main.m_libPaths << directory + name + ".a";
    m_main.m_libProjectPaths << path;
    m_main.m_libProjectNames << name;
    m_main.m_libraries.push_back(std::move(library));
    const bool ok = WriteLibrarySection();
    RebuildFileView();
    return ok ? CreateResult::Created : CreateResult::Failed;
}

bool CWorkspace::AddExistingLibrary(const QString& path)
{
    if (!m_open) {
        return false;
    }
    if (LibraryCount() >= CProjectRecord::kMaxLibraries) {
        m_ui.MessageBox(kTooManyLibraries);
        return false;
    }
    const QString absolute = QDir::current().absoluteFilePath(Host::ToHostPath(path));
    CProjectRecord library;
    library.m_name = FileTitle(absolute);
    library.m_directory = Host::DirectoryOf(absolute);
    const QString file = library.WorkspaceFile();
    // This is the test the loader applies to each attached library, so an entry that failed it
    // would vanish at the next load. The file must also declare itself a library with "ForLibrary"
    // set to 1.
    if (!ProjectLoader::IsValidLibraryEntry(library.m_name, file) ||
        CProfileFile::ReadString(file, CProjectFile::kOptionSection, "ForLibrary") != u"1") {
        m_ui.MessageBox(kNotLibraryProject);
        return false;
    }
    ProjectLoader::LoadLibrary(library);
    // The texts are taken from the record before it is moved into the vector, since its strings
    // cannot be relied on afterwards.
    m_main.m_libPaths << library.m_directory + library.m_name + ".a";
    m_main.m_libProjectPaths << file;
    m_main.m_libProjectNames << library.m_name;
    m_main.m_libraries.push_back(std::move(library));
    const bool ok = WriteLibrarySection();
    RebuildFileView();
    return ok;
}

// Only detaches the library: its project file and sources stay on disk.
bool CWorkspace::RemoveSelectedLibrary()
{
    const int index = m_fileView.SelectedLibrary();
    if (!m_open || index < 0 || index >= LibraryCount()) {
        return false;
    }
    m_main.m_libPaths.removeAt(index);
    m_main.m_libProjectPaths.removeAt(index);
    m_main.m_libProjectNames.removeAt(index);
    m_main.m_libraries.erase(m_main.m_libraries.begin() + index);
    // The section must be written before the reload, which reads the libraries back from the file;
    // in the other order the removed one would return. After a failed write the reload likewise
    // brings back the list the file still holds.
    const bool ok = WriteLibrarySection();
    ReloadProject(CFileView::kMainProject);
    RebuildFileView();
    return ok;
}
