#pragma once

#include <QString>
#include <QStringList>

// What Clean may delete: only files a build of this project produced, never a file the user
// wrote that merely looks like build output (a hand-written `.asm` not in the project,
// `bootloader.hex`, `custom.lnk`, `README.map`).
//   beside each `.c` or `.asm` source, wherever it lies: its object (.rel, .obj), its listings and
//     symbol files (.lst, .rst, .sym, .adb, .src), its dependency file (.d) and, for a `.c`
//     source, the assembly the compiler wrote (unless that `.asm` is itself a source);
//   in the project directory: the outputs named after the project N (and after N up to its
//     first '.', as the map file is named): N.hex, .ihx, .map, .mem, .cdb, .exe, .lk, .lnk, .omf,
//     .m51, .abs, .out, .objects, and N itself; the batch files; target_code.ihex; temp.hex;
//     compile_commands.json; the debuggers' fixed files (cdb_info, stab_info, symtab_info,
//     omf_info, type.def, dis_info, dis_info2); the copies of attached libraries' archives
//     (Lib<name>.a) and, for a library project, its own archive.
// A source's base name is its name up to its last '.', as its object is named. Names are
// compared without regard to case.
struct CleanInputs {
    QString projectDirectory;  // ends with the separator
    QString projectName;
    QStringList sourcePaths;  // the main project's sources on this host
    QStringList libraryNames;  // attached library sub-projects
    bool libraryProject = false;
};

QStringList CleanCandidates(const CleanInputs& inputs);

// Deletes the candidates; returns the files that could not be deleted.
QStringList CleanProjectDirectory(const CleanInputs& inputs);
