#include "workspace/ProjectLoader.h"

#include "host/Paths.h"
#include "workspace/NumberedSection.h"
#include "workspace/WorkspaceOption.h"
#include "workspace/WorkspacePaths.h"

#include <QFileInfo>

#include <set>

namespace ProjectLoader {

namespace {

// Library files whose own libraries were read in this load. Each file's libraries are read at
// most once, so a library that lists itself, a cycle of libraries, or libraries shared along
// many paths cannot make a load run for ever (or grow without bound).
using Expanded = std::set<QString>;

QString Key(const QString& name, int i)
{
    return QStringLiteral("%1(%2)").arg(name).arg(i);
}

QString IdentityOf(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

void LoadLibraryRecord(CProjectRecord& record, Expanded& expanded);

void ClearLibraries(CProjectRecord& record)
{
    record.m_libPaths.clear();
    record.m_libProjectPaths.clear();
    record.m_libProjectNames.clear();
    record.m_libraries.clear();
}

void ReadLibraries(CProjectRecord& record, const CProfileFile& file, Expanded& expanded)
{
    ClearLibraries(record);
    const QString& section = CProjectFile::kLibrarySection;
    const int count = NumberedSection::ReadCount(file, section);
    for (int i = 0;
         i < count && static_cast<int>(record.m_libraries.size()) < CProjectRecord::kMaxLibraries;
         ++i) {
        const QString name = file.Read(section, Key("LibProjectName", i));
        const QString projectPath = file.Read(section, Key("LibProjectPath", i));
        if (!IsValidLibraryEntry(name, projectPath)) {
            continue;
        }
        record.m_libPaths << file.Read(section, Key("LibPath", i));
        record.m_libProjectPaths << projectPath;
        record.m_libProjectNames << name;
        CProjectRecord library;
        library.m_name = name;
        library.m_directory = LibraryDirectory(record.m_directory, projectPath);
        library.m_hexFileName = name + ".hex";
        LoadLibraryRecord(library, expanded);
        record.m_libraries.push_back(std::move(library));
    }
}

void LoadLibraryRecord(CProjectRecord& record, Expanded& expanded)
{
    record.m_hexFileName = record.m_name + ".hex";
    record.m_sources.clear();
    ClearLibraries(record);
    const QString path = record.WorkspaceFile();
    if (!QFileInfo(path).isFile()) {  // absent, or a directory or device posing as one
        return;
    }
    CProfileFile file(path);
    file.Load();
    record.m_sources = NumberedSection::ReadEntries(file, CProjectFile::kSourceSection, 1);
    // A library met again (itself, a cycle, or shared) keeps its sources but not its libraries.
    if (expanded.insert(IdentityOf(path)).second) {
        ReadLibraries(record, file, expanded);
    }
}

}  // namespace

bool IsValidLibraryEntry(const QString& name, const QString& projectPath)
{
    return !name.isEmpty() && WorkspacePaths::IsBareName(name) && name != u"." && name != u".." &&
           Host::SameNameIgnoringCase(Host::FileNameOf(projectPath),
                                      name + CProjectRecord::kExtension);
}

QString LibraryDirectory(const QString& parentDirectory, const QString& projectPath)
{
    return Host::DirectoryOf(WorkspacePaths::Resolve(parentDirectory, projectPath));
}

bool LoadMain(CProjectRecord& record, CSettingsStore& settings, QStringList* hwBreakpoints,
              const CProjectFile::FailureReport& onWriteFailed)
{
    CProfileEdit edit(record.WorkspaceFile());
    if (!edit.Readable()) {
        // Opening refuses such a file; a reload after it went bad keeps the record and the
        // settings as they were rather than loading an empty project over them.
        return false;
    }
    record.m_hexFileName = record.m_name + ".hex";
    CProfileFile& file = edit.File();
    record.m_sources = NumberedSection::ReadEntries(file, CProjectFile::kSourceSection, 1);

    const CProjectFile project(record);
    project.RelocateBreakpoints(file);
    project.ValidateBreakpoints(file);
    WorkspaceOption::ApplySettings(file, settings);
    if (hwBreakpoints != nullptr) {
        QStringList texts =
            NumberedSection::ReadEntries(file, CProjectFile::kHwBreakpointSection, 0);
        texts.removeAll(QString());
        *hwBreakpoints << texts;
    }
    Expanded expanded{IdentityOf(edit.Path())};
    ReadLibraries(record, file, expanded);

    if (edit.Commit()) {
        return true;
    }
    if (onWriteFailed) {
        onWriteFailed(edit.Path());
    }
    return false;
}

void LoadLibrary(CProjectRecord& record)
{
    Expanded expanded;
    LoadLibraryRecord(record, expanded);
}

}  // namespace ProjectLoader
