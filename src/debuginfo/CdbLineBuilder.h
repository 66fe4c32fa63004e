#pragma once

class CCdbReader;
class CLineTable;

// Builds the line table from the line records (L:C, L:A) of a CDB table, in record order, over
// the code image already held by the table. A record whose address is not above every address
// already covered adds nothing: SDCC lists code that belongs to an earlier line again. A record
// whose address holds no code adds nothing either.
void BuildCdbLineTable(const CCdbReader& cdb, CLineTable& table);
