#pragma once

#include "workspace/CProjectRecord.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CProfileFile;

// The section operations on one project's workspace file, used by the debugger (breakpoints),
// the watch window, the editor (bookmarks, open files) and the file commands (sources). Each
// rebuilds the file's path from the record, reads the file and, when it changes something,
// replaces it in one atomic write; nothing but the record's source list is cached. A record
// without a name (no workspace open) makes every operation do nothing.
//
// Numbering: sources, watch, breakpoints and bookmarks are keyed 1..count in the file, and the
// accessors below that take an entry number use those keys; SourceAt indexes the cached list
// from 0. Write operations return false when the file could not be written (after reporting it).
// Call from the user-interface thread. The breakpoint and watch queries also serve the debugger's
// worker: they read only the file, which is always replaced whole, and the record's name and
// directory, which do not change while a debug session runs (closing ends it first).
class CProjectFile {
public:
    using FailureReport = std::function<void(const QString& path)>;

    static inline const QString kTargetSection = QStringLiteral("target file");
    static inline const QString kSourceSection = QStringLiteral("source file");
    static inline const QString kOptionSection = QStringLiteral("Option");
    static inline const QString kWatchSection = QStringLiteral("watch");
    static inline const QString kBreakpointSection = QStringLiteral("breakpoints");
    static inline const QString kBookmarkSection = QStringLiteral("bookmarks");
    static inline const QString kHwBreakpointSection = QStringLiteral("HwBreakpoints");
    static inline const QString kLibrarySection = QStringLiteral("HaveLibrary");
    static inline const QString kOpenFilesSection = QStringLiteral("OpenFiles");

    explicit CProjectFile(CProjectRecord& record, FailureReport onWriteFailed = {});

    // Sources. AddSource cleans the path ("." and "..", and the file system's spelling of a name
    // that does not exist as written) and stores the bare name of a file whose directory is
    // exactly the project directory, else the cleaned path, unless the list already holds it
    // (compared without regard to case).
    bool AddSource(const QString& path);
    // Removes the first entry equal to `entry`; the last entry fills its place.
    bool RemoveSource(const QString& entry);
    int SourceCount() const;
    QString SourceAt(int index) const;
    // Whether an entry equals `name` without regard to case.
    bool ContainsSource(const QString& name) const;
    // Reloads the cached source list from the file.
    void ReadSources();

    // Breakpoints: "<full path>:<line>" entries of the source lines the debugger stops at.
    // Add and Remove rebuild the whole list, dropping entries whose file is gone or is no longer
    // a source of the project; the path is compared exactly, the line as a number.
    bool AddBreakpoint(const QString& path, int line);
    bool RemoveBreakpoint(const QString& path, int line);
    bool ClearBreakpoints();
    bool RemoveBreakpointsOfFile(const QString& path);
    // The breakpoints of one file become exactly `lines` (1-based, in that order, each once), in
    // one rewrite of the workspace however many there are; other files' entries are kept as Add
    // keeps them. Nothing is written when the file had none and gets none.
    bool SetBreakpointsOfFile(const QString& path, const QList<int>& lines);
    // Every non-empty entry, read once.
    QStringList BreakpointEntries() const;
    int BreakpointCount() const;
    // The raw entry i (numbered from 1 to BreakpointCount), or nothing ("not set") when it is
    // empty.
    std::optional<QString> BreakpointAt(int i) const;
    int LineOfBreakpoint(int i) const;  // -1 when not set
    // The directory (ending with a separator) and file name of entry i, as stored; callers
    // compare them without regard to case.
    QString DirectoryOfBreakpoint(int i) const;
    QString NameOfBreakpoint(int i) const;
    // The line of entry i when it names `path`, else -1 (the editor's marking of a view).
    int BreakpointLineFor(const QString& path, int i) const;
    // Whether some entry is exactly `path`:`line`, without regard to case (Step Over's check).
    bool HasBreakpoint(const QString& path, int line) const;

    // Watch expressions: no duplicates; removing an absent one changes nothing.
    bool AddWatchExpression(const QString& text);
    bool RemoveWatchExpression(const QString& text);
    int WatchCount() const;
    QString WatchAt(int i) const;

    // Bookmarks: "<full path>:<line>" with 1-based lines, appended without a duplicate check.
    bool AddBookmark(const QString& path, int line);
    bool RemoveBookmark(const QString& path, int line);
    int BookmarkCount() const;
    // The line of entry i when its file is `path`, else -1.
    int BookmarkLineFor(const QString& path, int i) const;

    // Section `OpenFiles` (keys from 0). Add ignores a path already listed (without regard to
    // case); Remove rewrites the list without it; Rewrite replaces the whole list.
    QStringList OpenFiles() const;
    bool AddOpenFile(const QString& path);
    bool RemoveOpenFile(const QString& path);
    bool RewriteOpenFiles(const QStringList& paths);

    // Section `HwBreakpoints` (keys from 0).
    QStringList ReadHwBreakpoints() const;
    bool WriteHwBreakpoints(const QStringList& texts);

    // Load steps on an open edit of this project's file: relocation of breakpoints written in
    // another project directory (a moved or copied project, or one written on Windows) to this
    // directory, then the rebuild that drops entries that are not valid.
    void RelocateBreakpoints(CProfileFile& file) const;
    void ValidateBreakpoints(CProfileFile& file) const;

    const CProjectRecord& Record() const { return m_record; }

private:
    bool RebuildBreakpoints(const QString& path, int line, bool add);
    // Kept by every rebuild: a location in a file that exists and is one of the sources.
    bool IsValidBreakpoint(const QString& entry) const;
    bool IsSourceName(const QString& fileName) const;
    bool IsExternalSource(const QString& path) const;
    // Reads the current file; false when there is no project.
    bool Read(CProfileFile& file) const;
    bool Finish(class CProfileEdit& edit) const;
    QString EntryPath(const QString& stored) const;

    CProjectRecord& m_record;
    FailureReport m_onWriteFailed;
};
