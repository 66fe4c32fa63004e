#pragma once

#include <QString>

// The three toolchains a project can be built with, and the tool paths and options each one
// starts from. Paths are under the installation root (the KORVAN tools) or the KEIL directory.
enum CompilerStyle { kStyleClassic = 1, kStyleNew = 2, kStyleKeil = 3 };
enum BackupType { kBackupNothing = 4, kBackupOutput = 5, kBackupAll = 6 };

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
