/*
 * Expands each line item into one entry per instruction address. BuildKeilLineTable settles where
 * the item's code ends, then steps through the image by instruction length while EntryAt asks the
 * reader for the line and function of each address. The table is both input and output: entries of
 * earlier items stop later ones, so the item order decides which item owns an address.
 */
#include "debuginfo/KeilLineBuilder.h"

#include "debuginfo/CKeilReader.h"
#include "debuginfo/CLineTable.h"
#include "debuginfo/LineTableBuilder.h"
#include "debuginfo/OpcodeTable.h"

#include <algorithm>

namespace {

constexpr int kLanguageC = 1;

LineEntry EntryAt(const CKeilReader& keil, int item, int address, int end)
{
    LineEntry entry;
    entry.sourceIndex = item;
    entry.address = address;
    entry.line = keil.KeilLineAt(address, entry.filename, entry.exact);
    entry.lang = kLanguageC;
    // The end of the whole item, shared by its entries, not the address of the next instruction.
    entry.next_address = end;
    entry.functionOffset = address - keil.KeilFunctionAt(address, entry.functionName);
    return entry;
}

}  // namespace

void BuildKeilLineTable(const CKeilReader& keil, CLineTable& table)
{
    CCodeWalkEnd walkEnd(table);
    for (int item : keil.LineItems()) {
        const int start = keil.Items()[static_cast<size_t>(item)].offset;
        if (start < 0) {
            continue;
        }
        const int end = LineItemEnd(table, start, false, [&] {
            int next = keil.KeilNextLineOfFile(item);
            // Without a next line the code walk supplies the end; failing that, the item covers
            // just its first instruction.
            if (next < 0) {
                next = walkEnd.From(start);
            }
            return next >= 0
                       ? next
                       : start + InstructionLength(static_cast<uint8_t>(table.CodeByte(start)));
        });
        for (int address = start; address < end;) {
            const int op = table.CodeByte(address);
            if (op < 0 || table.EntryIndexOf(address) >= 0) {
                break;
            }
            table.Append(EntryAt(keil, item, address, end));
            // The return gets its own entry first; whatever follows it before the item's end is
            // left out.
            if (op == Opcode::kRet || op == Opcode::kReti) {
                break;
            }
            address += InstructionLength(static_cast<uint8_t>(op));
        }
    }
}

void CKeilReader::BuildLineTable(CLineTable& table)
{
    BuildKeilLineTable(*this, table);
}
