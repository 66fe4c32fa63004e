#pragma once

#include "settings/CompilerStyle.h"

#include <QString>

// The tool paths and options each of the three compiler styles starts from. Paths are under the
// installation root (the KORVAN tools) or the KEIL directory.
struct ToolchainProfile {
    QString compilerPath;
    QString compilerOption;
    QString asmPath;
    QString asmOption;
    QString linkerPath;
    QString linkerOption;
};

// The defaults of a style; keilDirectory (ending with a separator) matters for style 3 only.
// Any style other than 1 and 2 gives the KEIL profile.
ToolchainProfile ProfileForStyle(int style, const QString& keilDirectory);

// A KEIL tool in a directory: its host spelling ("c51"), or with ".exe" when only that exists.
QString KeilToolPath(const QString& keilDirectory, const QString& tool);

// The message naming the first of the four KEIL tools missing from a directory
// ("cannot find c51.exe", ...), or the empty text when all are there.
QString MissingKeilTool(const QString& keilDirectory);
