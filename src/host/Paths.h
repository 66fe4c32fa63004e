#pragma once

#include <QString>

// Where the suite keeps its files on this host, and how paths written on another host are used.
namespace Host {

// The host's directory separator; directory texts end with it.
inline constexpr QChar kSeparator = u'/';

// The system directory (home of option.ini, frequen.txt, the traffic and macro logs and the
// per-user profiles): $KORVAN_SYSTEM_DIR, else $XDG_CONFIG_HOME/korvan. Created on first use.
// Ends with the separator.
QString SystemDirectory();

// The installation root: $KORVAN_ROOT, else the directory above the running program's bin/.
// Ends with the separator. Under it: bin/, bin/new/, include_new/, include_keil/, lib/build/small/.
QString InstallRoot();

// The KEIL tools directory default: $KEIL_ROOT, else /opt/keil/c51/bin/. Ends with the separator.
QString DefaultKeilDirectory();

// Appends the separator unless the text already ends with one (an empty text stays empty).
QString WithTrailingSeparator(const QString& directory);

// A path as written by Windows, usable here: backslashes become the separator. A drive letter
// is kept, since only the caller knows what to look it up against.
QString ToHostPath(const QString& path);

// True for "C:\..." or "C:/..." forms.
bool HasDriveLetter(const QString& path);

// The last component of a path written with either separator.
QString FileNameOf(const QString& path);

// The directory part of a path written with either separator, ending with the separator
// (empty when the path has no directory part).
QString DirectoryOf(const QString& path);

// The path as it exists on disk: itself when it exists with its exact spelling, else the
// entry whose components match without regard to case (the first in directory order when
// several do), else the path unchanged.
QString ResolveCaseInsensitive(const QString& path);

// Compares two file names or paths without regard to case (the host file system is
// case-sensitive, but names the suite compares lower-cased on Windows match here too).
bool SameNameIgnoringCase(const QString& a, const QString& b);

}  // namespace Host
