/*
 * Keeps the numbered lists of one project's workspace file: sources, watch expressions, bookmarks,
 * open files and hardware breakpoints. Queries load the file afresh through Read and give an
 * empty, zero or -1 result when there is no project. Changes are made on a CProfileEdit and take
 * effect in Finish, which commits them and reports a failed write. Source changes then reload the
 * record's cached list, from which SourceCount, SourceAt and ContainsSource answer without
 * touching the file.
 */
#include "workspace/CProjectFile.h"

#include "host/NumberText.h"
#include "host/Paths.h"
#include "workspace/NumberedSection.h"
#include "workspace/WorkspacePaths.h"

using namespace NumberedSection;

// Holds the record by reference, so the record must outlive this object.
CProjectFile::CProjectFile(CProjectRecord& record, FailureReport onWriteFailed)
    : m_record(record),
      m_onWriteFailed(std::move(onWriteFailed))
{}

// Replaces whatever `file` held, which is why callers pass one made with an empty path. The result
// says that a project is set, not that its file could be loaded.
bool CProjectFile::Read(CProfileFile& file) const
{
    if (!m_record.IsSet()) {
        return false;
    }
    file = CProfileFile(m_record.WorkspaceFile());
    file.Load();
    return true;
}

bool CProjectFile::Finish(CProfileEdit& edit) const
{
    if (edit.Commit()) {
        return true;
    }
    // The report is optional, and calling an empty std::function would throw.
    if (m_onWriteFailed) {
        m_onWriteFailed(edit.Path());
    }
    return false;
}

QString CProjectFile::EntryPath(const QString& stored) const
{
    return WorkspacePaths::Resolve(m_record.m_directory, stored);
}

// --- sources ---

bool CProjectFile::AddSource(const QString& path)
{
    if (!m_record.IsSet() || path.isEmpty()) {
        return false;
    }
    // The directory is compared exactly: "/p/W/" is another directory than "/p/w/" here.
    const QString file = WorkspacePaths::HostFile(path);
    const bool inProject = Host::DirectoryOf(file) == m_record.m_directory;
    // With project directory "/p/w/", "/p/w/a.c" is stored as "a.c", while "/p/lib/b.c" keeps its
    // full path.
    const QString stored = inProject ? Host::FileNameOf(file) : file;
    CProfileEdit edit(m_record.WorkspaceFile());
    // The stored form is compared too: a file of the project directory added by its full path
    // is the bare entry already listed.
    for (const QString& entry : ReadEntries(edit.File(), kSourceSection, 1)) {
        if (Host::SameNameIgnoringCase(entry, stored) || Host::SameNameIgnoringCase(entry, file)) {
            // A source already listed counts as success, and the edit is left without a commit.
            return true;
        }
    }
    Append(edit.File(), kSourceSection, stored, 1);
    const bool ok = Finish(edit);
    // Reloaded even after a failed write, so the cached list shows what the file holds and not the
    // edit that was lost.
    ReadSources();
    return ok;
}

bool CProjectFile::RemoveSource(const QString& entry)
{
    if (!m_record.IsSet()) {
        return false;
    }
    CProfileEdit edit(m_record.WorkspaceFile());
    RemoveFirst(edit.File(), kSourceSection, entry);
    const bool ok = Finish(edit);
    // Removing b from a, b, c, d leaves a, d, c, so an index taken before the call may now name
    // another source.
    ReadSources();
    return ok;
}

int CProjectFile::SourceCount() const
{
    return static_cast<int>(m_record.m_sources.size());
}

QString CProjectFile::SourceAt(int index) const
{
    // An index outside the list, negative ones included, gives an empty string.
    return m_record.m_sources.value(index);
}

bool CProjectFile::ContainsSource(const QString& name) const
{
    return std::any_of(m_record.m_sources.begin(), m_record.m_sources.end(),
                       [&](const QString& s) { return Host::SameNameIgnoringCase(s, name); });
}

void CProjectFile::ReadSources()
{
    CProfileFile file(QString{});
    // Without a project the cached list is emptied, so no sources of an earlier project stay
    // behind.
    m_record.m_sources = Read(file) ? ReadEntries(file, kSourceSection, 1) : QStringList();
}

// --- watch ---

bool CProjectFile::AddWatchExpression(const QString& text)
{
    if (!m_record.IsSet()) {
        return false;
    }
    CProfileEdit edit(m_record.WorkspaceFile());
    // Compared exactly, unlike file names: "x" and "X" are two expressions.
    if (!ReadEntries(edit.File(), kWatchSection, 1).contains(text)) {
        Append(edit.File(), kWatchSection, text, 1);
    }
    return Finish(edit);
}

bool CProjectFile::RemoveWatchExpression(const QString& text)
{
    if (!m_record.IsSet()) {
        return false;
    }
    CProfileEdit edit(m_record.WorkspaceFile());
    RemoveFirst(edit.File(), kWatchSection, text);
    return Finish(edit);
}

int CProjectFile::WatchCount() const
{
    CProfileFile file(QString{});
    // The file is loaded on every call, here and in WatchAt, so a loop over the entries reads it
    // once for each and sees changes written in between.
    return Read(file) ? ReadCount(file, kWatchSection) : 0;
}

QString CProjectFile::WatchAt(int i) const
{
    CProfileFile file(QString{});
    return Read(file) ? file.Read(kWatchSection, QString::number(i)) : QString();
}

// --- bookmarks ---

bool CProjectFile::AddBookmark(const QString& path, int line)
{
    if (!m_record.IsSet()) {
        return false;
    }
    CProfileEdit edit(m_record.WorkspaceFile());
    Append(edit.File(), kBookmarkSection, path + u':' + QString::number(line), 1);
    return Finish(edit);
}

bool CProjectFile::RemoveBookmark(const QString& path, int line)
{
    if (!m_record.IsSet()) {
        return false;
    }
    CProfileEdit edit(m_record.WorkspaceFile());
    // Takes out one entry per call; a bookmark added twice needs two removals.
    RemoveFirst(edit.File(), kBookmarkSection, path + u':' + QString::number(line));
    return Finish(edit);
}

int CProjectFile::BookmarkCount() const
{
    CProfileFile file(QString{});
    return Read(file) ? ReadCount(file, kBookmarkSection) : 0;
}

int CProjectFile::BookmarkLineFor(const QString& path, int i) const
{
    CProfileFile file(QString{});
    if (!Read(file)) {
        return -1;
    }
    const auto location =
        WorkspacePaths::SplitLocation(file.Read(kBookmarkSection, QString::number(i)));
    // An entry without a path names no file and must not match an empty `path` below.
    if (location.path.isEmpty()) {
        return -1;
    }
    // A bookmark written on Windows or before the project moved names the file by another path.
    if (location.path == path || EntryPath(location.path) == path) {
        return NumberText::ParseDecimal(location.line);
    }
    return -1;
}

// --- open files ---

QStringList CProjectFile::OpenFiles() const
{
    CProfileFile file(QString{});
    // The last argument is the number of the first key. This section starts at 0, while sources,
    // watch and bookmarks start at 1; every call on a section must pass the same base or it looks
    // under the wrong keys.
    return Read(file) ? ReadEntries(file, kOpenFilesSection, 0) : QStringList();
}

bool CProjectFile::AddOpenFile(const QString& path)
{
    if (!m_record.IsSet()) {
        return false;
    }
    CProfileEdit edit(m_record.WorkspaceFile());
    const QStringList entries = ReadEntries(edit.File(), kOpenFilesSection, 0);
    if (std::none_of(entries.begin(), entries.end(),
                     [&](const QString& e) { return Host::SameNameIgnoringCase(e, path); })) {
        Append(edit.File(), kOpenFilesSection, path, 0, CountOrder::EntriesFirst);
    }
    return Finish(edit);
}

bool CProjectFile::RemoveOpenFile(const QString& path)
{
    if (!m_record.IsSet()) {
        return false;
    }
    CProfileEdit edit(m_record.WorkspaceFile());
    QStringList entries = ReadEntries(edit.File(), kOpenFilesSection, 0);
    // Drops every entry that matches, not just the first, and the rest keep their order. Rewrite
    // then numbers them from 0 again: a, b, c without b becomes 0=a, 1=c.
    entries.removeIf([&](const QString& e) { return Host::SameNameIgnoringCase(e, path); });
    Rewrite(edit.File(), kOpenFilesSection, entries, 0, CountOrder::EntriesFirst);
    return Finish(edit);
}

bool CProjectFile::RewriteOpenFiles(const QStringList& paths)
{
    if (!m_record.IsSet()) {
        return false;
    }
    CProfileEdit edit(m_record.WorkspaceFile());
    // The list is passed on as given; the duplicate check of AddOpenFile is not made here.
    Rewrite(edit.File(), kOpenFilesSection, paths, 0, CountOrder::EntriesFirst);
    return Finish(edit);
}

// --- hardware breakpoints ---

QStringList CProjectFile::ReadHwBreakpoints() const
{
    CProfileFile file(QString{});
    if (!Read(file)) {
        return {};
    }
    QStringList texts = ReadEntries(file, kHwBreakpointSection, 0);
    // Positions in the result can differ from the key numbers: when key 1 of 0 to 2 is empty, the
    // text of key 2 comes back at index 1.
    texts.removeAll(QString());  // a missing key is no breakpoint
    return texts;
}

bool CProjectFile::WriteHwBreakpoints(const QStringList& texts)
{
    if (!m_record.IsSet()) {
        return false;
    }
    CProfileEdit edit(m_record.WorkspaceFile());
    // Replaces the whole section, so the caller passes the full list and not just the new entries.
    // An empty text in it would not come back from ReadHwBreakpoints.
    Rewrite(edit.File(), kHwBreakpointSection, texts, 0);
    return Finish(edit);
}
