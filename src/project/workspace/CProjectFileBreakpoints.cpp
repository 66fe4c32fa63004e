// The breakpoint list of a project's workspace file.
#include "workspace/CProjectFile.h"

#include "host/NumberText.h"
#include "host/Paths.h"
#include "workspace/NumberedSection.h"
#include "workspace/WorkspacePaths.h"

#include <QFileInfo>
#include <QSet>

using namespace NumberedSection;
using WorkspacePaths::SplitLocation;

// Matches on the file name alone, ignoring case, so sources of one name in different directories
// count as the same here. IsValidBreakpoint therefore also checks that the file exists.
bool CProjectFile::IsSourceName(const QString& fileName) const
{
    // Compared with each entry's file name, so that a source kept by its full path outside the
    // project directory keeps its breakpoints too.
    return std::any_of(m_record.m_sources.begin(), m_record.m_sources.end(), [&](const QString& s) {
        return Host::SameNameIgnoringCase(Host::FileNameOf(s), fileName);
    });
}

// True only for a source listed with a path, where that whole path matches in host form, ignoring
// case. A source listed by its bare name is passed over, which is how RelocateBreakpoints tells
// the files it may move from those that stay where they are.
bool CProjectFile::IsExternalSource(const QString& path) const
{
    const QString host = Host::ToHostPath(path);
    return std::any_of(m_record.m_sources.begin(), m_record.m_sources.end(), [&](const QString& s) {
        return !WorkspacePaths::IsBareName(s) &&
               Host::SameNameIgnoringCase(Host::ToHostPath(s), host);
    });
}

// An entry is kept only if it has a line part, its file name is among the project's sources and
// the file it resolves to exists. Removing a source or deleting its file thus drops its
// breakpoints at the next rebuild.
bool CProjectFile::IsValidBreakpoint(const QString& entry) const
{
    const auto location = SplitLocation(entry);
    return !entry.isEmpty() && location.hasLine && IsSourceName(Host::FileNameOf(location.path)) &&
           QFileInfo::exists(EntryPath(location.path));
}

namespace {

// Entries are numbered from 1. Blank ones are dropped, so a rewrite from this list closes any gaps
// in the numbering.
QStringList NonEmptyEntries(const CProfileFile& file)
{
    QStringList entries = ReadEntries(file, CProjectFile::kBreakpointSection, 1);
    entries.removeAll(QString());
    return entries;
}

void WriteWholeSection(CProfileFile& file, const QStringList& entries)
{
    // Deleting first removes keys numbered above the new size. Going from three entries to two
    // would otherwise leave the old key 3 behind.
    file.DeleteSection(CProjectFile::kBreakpointSection);
    for (int i = 0; i < entries.size(); ++i) {
        file.Write(CProjectFile::kBreakpointSection, QString::number(i + 1), entries[i]);
    }
    file.Write(CProjectFile::kBreakpointSection, kCount, QString::number(entries.size()));
}

}  // namespace

// Points the entries at the project's present directory, for a project that was moved or copied.
// With the directory "/w/", the entry "/old/main.c:12" becomes "/w/main.c:12". Blank entries,
// entries without a line and those of external sources are left as they are, and numbering and
// count do not change. Works on the caller's file object and does not save it.
void CProjectFile::RelocateBreakpoints(CProfileFile& file) const
{
    const int count = ReadCount(file, kBreakpointSection);
    for (int i = 1; i <= count; ++i) {
        const QString entry = file.Read(kBreakpointSection, QString::number(i));
        const auto location = SplitLocation(entry);
        if (entry.isEmpty() || !location.hasLine || IsExternalSource(location.path)) {
            continue;
        }
        // The file of that name in this project's directory, spelled as the file system has it.
        const QString name = Host::FileNameOf(
            Host::ResolveCaseInsensitive(m_record.m_directory + Host::FileNameOf(location.path)));
        const QString relocated = m_record.m_directory + name + u':' + location.line;
        if (relocated != entry) {
            file.Write(kBreakpointSection, QString::number(i), relocated);
        }
    }
}

void CProjectFile::ValidateBreakpoints(CProfileFile& file) const
{
    // Rebuilt even when every entry is kept, so that a load leaves the same lines whichever
    // machine did it: the section moves to the end of the file, with `count` (0 for none).
    QStringList kept = ReadEntries(file, kBreakpointSection, 1);
    // Blank entries go too, since IsValidBreakpoint refuses them.
    kept.removeIf([&](const QString& entry) { return !IsValidBreakpoint(entry); });
    WriteWholeSection(file, kept);
}

// Shared by adding and removing. The entry for this path and line is dropped in both cases, along
// with every invalid one, and adding then appends it. Adding "a.c:5" to "a.c:5", "b.c:7" therefore
// gives "b.c:7", "a.c:5": no duplicate, but a new position, so indexes held by a caller may no
// longer fit. False when no project is set.
bool CProjectFile::RebuildBreakpoints(const QString& path, int line, bool add)
{
    if (!m_record.IsSet()) {
        return false;
    }
    CProfileEdit edit(m_record.WorkspaceFile());
    QStringList kept = NonEmptyEntries(edit.File());
    kept.removeIf([&](const QString& entry) {
        const auto location = SplitLocation(entry);
        // The path must match exactly as spelled, while the line is compared by its numeric value.
        const bool same = location.path == path && location.hasLine &&
                          NumberText::ParseDecimal(location.line) == line;
        return same || !IsValidBreakpoint(entry);
    });
    if (add) {
        // Appended after the filter, so the new entry is not itself checked by IsValidBreakpoint.
        kept << path + u':' + QString::number(line);
    }
    WriteWholeSection(edit.File(), kept);
    return Finish(edit);
}

bool CProjectFile::AddBreakpoint(const QString& path, int line)
{
    return RebuildBreakpoints(path, line, true);
}

bool CProjectFile::RemoveBreakpoint(const QString& path, int line)
{
    return RebuildBreakpoints(path, line, false);
}

bool CProjectFile::RemoveBreakpointsOfFile(const QString& path)
{
    return SetBreakpointsOfFile(path, {});
}

bool CProjectFile::SetBreakpointsOfFile(const QString& path, const QList<int>& lines)
{
    if (!m_record.IsSet()) {
        return false;
    }
    // One rebuild for the whole file: the same result as removing and adding one by one, without
    // rereading and rewriting the workspace per line, and a failing write cannot make the change
    // start over for ever.
    CProfileEdit edit(m_record.WorkspaceFile());
    QStringList entries = NonEmptyEntries(edit.File());
    const bool any = std::any_of(entries.begin(), entries.end(),
                                 [&](const QString& e) { return SplitLocation(e).path == path; });
    if (!any && lines.isEmpty()) {
        return true;
    }
    entries.removeIf([&](const QString& entry) {
        return SplitLocation(entry).path == path || !IsValidBreakpoint(entry);
    });
    QSet<int> added;
    for (const int line : lines) {
        if (!added.contains(line)) {
            added.insert(line);
            entries << path + u':' + QString::number(line);
        }
    }
    WriteWholeSection(edit.File(), entries);
    return Finish(edit);
}

QStringList CProjectFile::BreakpointEntries() const
{
    CProfileFile file(QString{});
    return Read(file) ? NonEmptyEntries(file) : QStringList();
}

bool CProjectFile::ClearBreakpoints()
{
    if (!m_record.IsSet()) {
        return false;
    }
    CProfileEdit edit(m_record.WorkspaceFile());
    Rewrite(edit.File(), kBreakpointSection, {}, 1);
    return Finish(edit);
}

// The stored count, which includes blank entries, or 0 when the file cannot be read.
int CProjectFile::BreakpointCount() const
{
    CProfileFile file(QString{});
    return Read(file) ? ReadCount(file, kBreakpointSection) : 0;
}

// The index is the key in the section and starts at 1. A blank or absent entry and an unreadable
// file both give nullopt. The file is read afresh on each call, so the accessors built on this one
// see the latest write.
std::optional<QString> CProjectFile::BreakpointAt(int i) const
{
    CProfileFile file(QString{});
    if (!Read(file)) {
        return std::nullopt;
    }
    const QString entry = file.Read(kBreakpointSection, QString::number(i));
    return entry.isEmpty() ? std::nullopt : std::optional<QString>(entry);
}

int CProjectFile::LineOfBreakpoint(int i) const
{
    const auto entry = BreakpointAt(i);
    return entry ? NumberText::ParseDecimal(SplitLocation(*entry).line) : -1;
}

QString CProjectFile::DirectoryOfBreakpoint(int i) const
{
    const auto entry = BreakpointAt(i);
    return entry ? Host::DirectoryOf(SplitLocation(*entry).path) : QString();
}

QString CProjectFile::NameOfBreakpoint(int i) const
{
    const auto entry = BreakpointAt(i);
    return entry ? Host::FileNameOf(SplitLocation(*entry).path) : QString();
}

// Gives the line if entry i belongs to the path, else -1. The path may be spelled as in the entry,
// in any letter case, or be exactly the full path the entry resolves to.
int CProjectFile::BreakpointLineFor(const QString& path, int i) const
{
    const auto entry = BreakpointAt(i);
    if (!entry) {
        return -1;
    }
    const auto location = SplitLocation(*entry);
    if (Host::SameNameIgnoringCase(location.path, path) || EntryPath(location.path) == path) {
        return NumberText::ParseDecimal(location.line);
    }
    return -1;
}

bool CProjectFile::HasBreakpoint(const QString& path, int line) const
{
    CProfileFile file(QString{});
    if (!Read(file)) {
        return false;
    }
    const QString wanted = path + u':' + QString::number(line);
    const QStringList entries = NonEmptyEntries(file);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const QString& e) { return Host::SameNameIgnoringCase(e, wanted); });
}
