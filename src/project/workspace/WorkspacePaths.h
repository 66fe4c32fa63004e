#pragma once

#include <QString>

// How the texts stored in a workspace file (source entries, breakpoint and bookmark locations,
// library and open-file paths) become paths on this host. Workspace files move between Windows
// and this host unchanged, so a stored path may hold backslashes, a drive letter or another
// letter case than the file on disk.
namespace WorkspacePaths {

// True when the text names a file without any directory part.
bool IsBareName(const QString& text);

// The file a stored text names, relative to a project directory (ending with the separator):
//  - a bare name or a relative path lies in the project directory;
//  - an existing path is used as it is, in the spelling the file system has;
//  - a drive-letter path that does not exist here is looked up in the project directory by its
//    file name (a project written on Windows, or moved since).
// The result is cleaned of "." and "..". When nothing exists, the best candidate is returned (the
// plain path, or the project directory plus the bare name), so callers can still create or report
// it.
QString Resolve(const QString& projectDirectory, const QString& stored);

// The same directory text as `directory` in host form, absolute, ending with the separator.
QString AbsoluteDirectory(const QString& directory);

// "path:line" split at the last colon (a drive letter's colon stays in the path). Without a
// colon the whole text is the path and there is no line.
struct Location {
    QString path;
    QString line;
    bool hasLine = false;
};
Location SplitLocation(const QString& entry);

// The object file a build makes of a source: the source path without its last extension, with
// ".obj" for the KEIL style and ".rel" for the others ("a.b.c" gives "a.b.rel").
QString ObjectFileOf(const QString& sourcePath, int compilerStyle);

// A path handed to the workspace as a file of this host: separators made the host's, "." and ".."
// removed, and, when the file does not exist as spelled, the spelling the file system has (a name
// written on Windows in another letter case).
QString HostFile(const QString& path);

// Whether `path` lies inside `directory` (ending with the separator) once both are cleaned.
bool IsInside(const QString& directory, const QString& path);

}  // namespace WorkspacePaths
