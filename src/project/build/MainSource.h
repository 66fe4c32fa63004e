#pragma once

#include <QString>

struct BuildJob;

// Which source's object leads the link: the one whose assembly holds the interrupt vector table
// ("__interrupt_vect:"), which the New-style compiler writes for the module with main().
struct MainSourceResult {
    int index = -1;      // the main source; -1 when an assembly file is missing
    QString missingAsm;  // that file, when index is -1
};

// For each `.c` or `.asm` source in order, its assembly (the `.asm` source itself, or the
// `.asm` the compiler left beside a `.c` source) is searched for the label. Without a match the
// first `.c` or `.asm` source leads (a header never does). The KEIL style always takes the
// first one.
MainSourceResult FindMainSource(const BuildJob& job);
