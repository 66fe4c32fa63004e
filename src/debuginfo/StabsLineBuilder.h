#pragma once

class CElfStabsReader;
class CLineTable;

// Builds the line table from the line entries (N_SLINE) of a stab table, in table order, over the
// code image already held by the table: each line's instructions from StabLineAddress up to its
// end (one instruction for an assembler line, one byte for a line that starts with RET, else
// StabNextLineAddress), each with the line, file and exact flag StabLineAt gives for its address
// and the function name and offset of its line entry.
void BuildStabsLineTable(const CElfStabsReader& reader, CLineTable& table);
