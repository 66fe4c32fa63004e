#pragma once

#include <QString>

// Tool paths and options as the settings hold them, made usable on this host. A workspace or
// option.ini written on Windows holds the fixed installation paths of the profiles
// ("C:\KORVAN\BIN\NEW\ROZOD.EXE", "-I C:\KORVAN\INCLUDE_NEW") and the KEIL directory
// ("C:\KEIL\C51\BIN\C51.EXE"); they are mapped to the installation root and the KEIL directory
// of this host, in the lower-case layout and without ".EXE". Any other path gets the separator
// of this host; a drive-letter path that does not exist is looked up in the project directory
// by its file name.
namespace ToolPaths {

QString MapToolPath(const QString& stored, const QString& projectDirectory);

// Each installation path inside an option text mapped as above (in double quotes when the
// mapped path holds a blank); the rest of the text unchanged.
QString MapOptionText(const QString& options);

}  // namespace ToolPaths
