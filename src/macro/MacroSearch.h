#pragma once

#include <QString>

#include <functional>
#include <vector>

// One entry of a directory listing.
struct MacroDirectoryEntry {
    QString name;
    bool isDirectory = false;  // a directory to descend into (not a link to one)
    bool isFile = false;       // a plain file (or a link to one)
};

// Lists a directory in the order the file system gives, without "." and ".."; empty when it
// cannot be read.
using MacroDirectoryLister = std::function<std::vector<MacroDirectoryEntry>(const QString& dir)>;

// The file system's own listing (readdir order, never sorted). Links to directories are not
// followed, so a link cycle cannot make the walk endless.
std::vector<MacroDirectoryEntry> ListDirectoryInFileSystemOrder(const QString& directory);

// The extensions a file pattern names: "*.tvp" gives "tvp"; the pattern is split at ";", blank,
// "." and "*".
QStringList PatternExtensions(const QString& pattern);

// Searches the tree below `root` (a directory ending with the separator) for workspace files,
// depth-first in listing order, descending into a directory where the listing reaches it. A
// plain file matches when the text after the first "." of its name equals "tvp" without regard
// to case. While `lastFound` is not empty, matches are passed over until it is met; it is then
// emptied and the next match is taken. Returns the full path of the match taken, or an empty
// text when the walk ends without one. The process's current directory is never changed.
QString FindWorkspaceFile(const QString& root, QString& lastFound,
                          const MacroDirectoryLister& lister);
