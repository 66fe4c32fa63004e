#pragma once

class CKeilReader;
class CLineTable;

// Builds the line table from the line items of the KEIL reader, in table order, over the code
// image already held by the table. Every line is C. An item's code runs to the reader's next
// line address; when an instruction address already has an entry the rest of the item is dropped
// (the tools list code of one line again under later items). An item whose address holds no code
// adds nothing.
void BuildKeilLineTable(const CKeilReader& keil, CLineTable& table);
