/*
 * Breaks the line items of a debug-information reader into line table entries, one per
 * instruction. LineItemEnd sets where an item stops, AppendLineItem steps through that range by
 * opcode length, and CCodeWalkEnd gives an end to items with no following line. All of them read
 * the code bytes from the table, so the code image must be loaded first.
 */
#include "debuginfo/LineTableBuilder.h"

#include "debuginfo/CLineTable.h"
#include "debuginfo/OpcodeTable.h"

#include <algorithm>
#include <cstdint>

int LineItemEnd(const CLineTable& table, int start, bool assembler,
                const std::function<int()>& nextLineAddress)
{
    const int op = table.CodeByte(start);
    if (op < 0) {
        return start;  // no code there: the item adds nothing
    }
    if (assembler) {
        return start + InstructionLength(static_cast<uint8_t>(op));
    }
    if (op == Opcode::kRet) {
        return start + 1;
    }
    return nextLineAddress();
}

int AppendLineItem(CLineTable& table, const ILineSource& source, int sourceIndex, int start,
                   int end, int lang)
{
    int last = -1;
    // Only the start of an instruction is compared with end. From 0x100 with lengths 2 and 3 and
    // end 0x104, entries go to 0x100 and 0x102, and the walk stops at 0x105.
    for (int address = start; address < end;) {
        const int op = table.CodeByte(address);
        if (op < 0) {
            break;
        }
        LineEntry entry;
        entry.sourceIndex = sourceIndex;
        entry.address = address;
        entry.line = source.LineAt(address, entry.filename, entry.exact);
        entry.lang = lang;
        entry.next_address = end;
        entry.functionOffset = source.FunctionOffset(address);
        entry.functionName = source.FunctionName(address);
        table.Append(std::move(entry));
        last = address;
        // Tested after the append, so the return instruction gets its own entry.
        if (op == Opcode::kRet || op == Opcode::kReti) {
            break;
        }
        address += InstructionLength(static_cast<uint8_t>(op));
    }
    return last;
}

int CCodeWalkEnd::From(int address)
{
    // Filled once and kept, so later changes to the code image would not be seen.
    if (m_end.empty()) {
        const int size = std::max(m_table.CodeTop() + 1, 0);
        m_end.assign(static_cast<size_t>(size), 0);
        // Going downwards means the slot for next is already final. With size 5, a 3-byte
        // instruction at 2 ends at 5, and a 2-byte one at 0 copies that 5.
        for (int a = size - 1; a >= 0; --a) {
            const int op = m_table.CodeByte(a);
            const int next = op < 0 ? a : a + InstructionLength(static_cast<uint8_t>(op));
            m_end[static_cast<size_t>(a)] =
                op < 0 || next >= size ? next : m_end[static_cast<size_t>(next)];
        }
    }
    if (address < 0 || static_cast<size_t>(address) >= m_end.size()) {
        return address;
    }
    return m_end[static_cast<size_t>(address)];
}
