#pragma once

#include "build/BuildJob.h"

#include <QByteArray>
#include <QString>

// compile_commands.json, which editors' language servers read to find a source's include paths
// and defines: one entry per `.c` source of the build, with the command the compiler really
// runs. For the New-style wrapper that is the sdcc command line it makes (device option dropped,
// the installation's device headers last on the include path); other compilers' commands are
// taken as the compile step writes them.
namespace CompileDatabase {

inline const QString kFileName = QStringLiteral("compile_commands.json");

QByteArray Text(const BuildJob& job);
// Beside the workspace file.
QString PathOf(const BuildJob& job);
bool Write(const BuildJob& job, QString* error);

}  // namespace CompileDatabase
