#pragma once

#include <QString>
#include <QStringList>

// The files Clean removes from the project directory (never from its subdirectories): those
// whose text after the first '.' is one of the build's extensions (exe, lst, bat, rel, out, src,
// map, adb, obj, rst, sym, m51, mem, omf, hex, cdb, lnk, and lk, the New-style linker's script),
// those named cdb_info, stab_info, symtab_info, omf_info, type.def, dis_info, dis_info2 or after
// the project, and every `.asm` file that is not a source of the project (the compiler's
// output; sourcePaths are the project's sources on this host). Names are compared without
// regard to case.
QStringList CleanCandidates(const QString& projectDirectory, const QString& projectName,
                            const QStringList& sourcePaths);

// Deletes the candidates; returns the files that could not be deleted.
QStringList CleanProjectDirectory(const QString& projectDirectory, const QString& projectName,
                                  const QStringList& sourcePaths);
