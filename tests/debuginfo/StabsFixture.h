#pragma once

#include <QString>

// Debug files of the Classic style made by real tools from the sources in
// tests/fixtures/debuginfo/stabs: the stabs by the GNU assembler of a big-endian target (Debian's
// binutils-powerpc-linux-gnu, which scripts/setup.sh installs), the 8051 code by SDCC's
// assembler and linker. Each function returns an empty text on success, else what went wrong,
// to be shown by a failing assertion: a missing tool fails the test, it never skips it.
namespace StabsTest {

// Assembles <name>.s into `directory`/`output` (an ELF object with .stab, .stabstr and .symtab).
QString AssembleStabs(const QString& name, const QString& directory, const QString& output);
// The same from a source text written into `directory` as <name>.s.
QString AssembleStabsText(const QByteArray& text, const QString& name, const QString& directory,
                          const QString& output);
// Rewrites the entry count that the header entry of the object's .stab section carries.
QString SetStabCount(const QString& object, int count);
// Assembles and links the 8051 source <name>.asm into the Intel HEX file `directory`/`output`.
QString Assemble8051(const QString& name, const QString& directory, const QString& output);

}  // namespace StabsTest
