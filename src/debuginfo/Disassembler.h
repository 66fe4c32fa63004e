#pragma once

#include <QString>

class CLineTable;

// Disassembles the instruction at an address of the code image: the instruction text (mnemonic,
// a blank, the operands, then "(file:line!)" or "(file:line)" when a line-table entry starts
// there) and the function-offset text ("name+offset" for a C entry, else empty). Numbers are
// shown as they are stored, in lower-case hexadecimal: a relative jump shows its raw offset and
// an AJMP or ACALL the low byte of its target. Returns the instruction length, or -1 (and empty
// texts) when there is no code at the address.
int DisassembleAt(const CLineTable& table, int address, QString& text, QString& offsetText);
