/*
 * Gathers what a build needs into one BuildJob. SnapshotJob is the entry: it takes the main
 * project's directory first, because the HEX path, the source words and the mapped tool paths are
 * all worked out from it. SourcesOf resolves stored entries for the main project and the libraries
 * alike. Later steps turn sources into object paths and batch words through the small BuildJob
 * methods.
 */
#include "build/BuildJob.h"

#include "build/ToolPaths.h"
#include "devices/DeviceTable.h"
#include "host/Paths.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"
#include "workspace/WorkspacePaths.h"

#include <QDir>

namespace {

// With directory /p/, the path /p/src/a.c becomes src/a.c, while /q/b.c lies outside and keeps its
// full path.
QString WordIn(const QString& directory, const QString& path)
{
    if (WorkspacePaths::IsInside(directory, path)) {
        return QDir(directory).relativeFilePath(path);
    }
    return path;
}

}  // namespace

QString BuildJob::Word(const QString& path) const
{
    return WordIn(directory, path);
}

// Gives a path that can be tested on disk; the link step passes it through Word before writing it
// to a batch.
QString BuildJob::ObjectOf(const BuildSource& source) const
{
    return WorkspacePaths::ObjectFileOf(source.path, tools.style);
}

// The index counts all sources, also those that are not compiled, so it can be used on sources
// directly: a.h, b.c gives 1.
int BuildJob::FirstCompiledSource() const
{
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i].IsCompiled()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<BuildSource> SourcesOf(const QString& directory, const QStringList& entries)
{
    std::vector<BuildSource> sources;
    sources.reserve(static_cast<std::size_t>(entries.size()));
    for (const QString& entry : entries) {
        const QString path = WorkspacePaths::Resolve(directory, entry);
        sources.push_back({entry, path, WordIn(directory, path)});
    }
    return sources;
}

BuildTools ToolsFromSettings(const CSettingsStore& s, const QString& projectDirectory)
{
    BuildTools t;
    t.style = CSettingsStore::StyleInRange(s.m_CompilerStyle);
    t.compiler = ToolPaths::MapToolPath(s.m_CompilerPath, projectDirectory);
    t.assembler = ToolPaths::MapToolPath(s.m_AsmPath, projectDirectory);
    t.linker = ToolPaths::MapToolPath(s.m_LinkerPath, projectDirectory);
    t.compilerOption = ToolPaths::MapOptionText(s.m_CompilerOption);
    t.asmOption = ToolPaths::MapOptionText(s.m_AsmOption);
    t.linkerOption = ToolPaths::MapOptionText(s.m_LinkerOption);
    t.device = s.m_Device;
    t.smallPage = IsSmallPage(s.m_Device);
    t.palomix = s.m_Device == kPalomixDeviceOption;
    return t;
}

BuildJob SnapshotJob(const CWorkspace& workspace, const CSettingsStore& settings, bool rebuild)
{
    const CProjectRecord& main = workspace.Main();
    BuildJob job;
    job.directory = main.m_directory;
    job.name = main.m_name;
    job.hexPath = job.directory + main.m_name + ".hex";
    job.workspaceFile = main.WorkspaceFile();
    job.sources = SourcesOf(job.directory, main.m_sources);
    for (int i = 0; i < workspace.LibraryCount(); ++i) {
        const CProjectRecord& lib = workspace.Library(i);
        // These words are relative to the library's own directory, not to the main project's.
        job.libraries.push_back(
            {lib.m_name, lib.m_directory, SourcesOf(lib.m_directory, lib.m_sources)});
    }
    job.tools = ToolsFromSettings(settings, job.directory);
    job.backupType = CSettingsStore::BackupTypeInRange(settings.m_BackupType);
    job.rebuild = rebuild;
    job.libraryProject = workspace.IsLibraryProject();
    return job;
}
