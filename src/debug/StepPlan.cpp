/*
 * Works out from 8051 code bytes where control can go next, for one instruction or for a whole
 * source line. Decode turns the bytes at an address into jump targets, a call target and a
 * fall-through flag, and the queries combine these differently: Successors follows calls, while
 * ExitsOfLine only notes them. Nothing is kept between calls; all input comes from the line table.
 */
#include "debug/StepPlan.h"

#include "debuginfo/CLineTable.h"
#include "debuginfo/OpcodeTable.h"

#include <algorithm>
#include <set>

namespace {

constexpr int kJmpAtADptr = 0x73;

int Signed8(int byte)
{
    // Branch offsets are two's complement: 0xFE is -2, so a two-byte SJMP with that offset jumps
    // to itself.
    return byte >= 0x80 ? byte - 0x100 : byte;
}

struct Decoded {
    int op = -1;
    int length = 0;
    std::vector<int> jumps;  // branch targets
    bool fallsThrough = true;
    bool unknown = false;  // RET, RETI, JMP @A+DPTR
    int callTarget = -1;
};

Decoded Decode(const CLineTable& lines, int pc)
{
    Decoded d;
    d.op = lines.CodeByte(pc);
    // Without a code byte the length stays 0 and fallsThrough stays true, so callers must test
    // unknown or the length before using the fall-through.
    if (d.op < 0) {
        d.unknown = true;
        return d;
    }
    const int op = d.op;
    d.length = InstructionLength(static_cast<uint8_t>(op));
    const int b1 = lines.CodeByte(pc + 1);
    const int b2 = lines.CodeByte(pc + 2);
    const int next = pc + d.length;
    if ((op & 0x1F) == 0x01) {  // AJMP
        // The upper five address bits come from the following instruction, not from this one:
        // opcode 0x21 with operand 0x34 at 0x07FE goes to 0x0934.
        d.jumps.push_back(((pc + 2) & 0xF800) | ((op >> 5) << 8) | b1);
        d.fallsThrough = false;
    } else if ((op & 0x1F) == 0x11) {  // ACALL
        d.callTarget = ((pc + 2) & 0xF800) | ((op >> 5) << 8) | b1;
    } else if (op == 0x02) {  // LJMP
        d.jumps.push_back(b1 * 256 + b2);
        d.fallsThrough = false;
    } else if (op == Opcode::kLcall) {
        d.callTarget = b1 * 256 + b2;
    } else if (op == 0x80) {  // SJMP
        d.jumps.push_back(next + Signed8(b1));
        d.fallsThrough = false;
    } else if (op == 0x40 || op == 0x50 || op == 0x60 || op == 0x70 ||
               (op >= 0xD8 && op <= 0xDF)) {  // JC JNC JZ JNZ, DJNZ Rn
        d.jumps.push_back(next + Signed8(b1));
    } else if (op == 0x10 || op == 0x20 || op == 0x30 || (op >= 0xB4 && op <= 0xBF) ||
               op == 0xD5) {  // JBC JB JNB, CJNE, DJNZ direct
        // These are three-byte instructions with the offset in the last byte; the branches above
        // have it in the second.
        d.jumps.push_back(next + Signed8(b2));
    } else if (op == Opcode::kRet || op == Opcode::kReti || op == kJmpAtADptr) {
        d.unknown = true;
        d.fallsThrough = false;
    }
    for (int& target : d.jumps) {
        // A relative branch can run past either end of the 64K code space, so its target wraps to
        // 16 bits.
        target &= 0xFFFF;
    }
    return d;
}

}  // namespace

namespace StepPlan {

std::optional<std::vector<int>> Successors(const CLineTable& lines, int pc)
{
    const Decoded d = Decode(lines, pc);
    if (d.unknown) {
        return std::nullopt;
    }
    std::vector<int> to = d.jumps;
    if (d.fallsThrough) {
        to.push_back(pc + d.length);
    }
    if (d.callTarget >= 0) {
        to.push_back(d.callTarget);
    }
    return to;
}

std::optional<Call> CallAt(const CLineTable& lines, int pc)
{
    const Decoded d = Decode(lines, pc);
    if (d.callTarget < 0) {
        return std::nullopt;
    }
    return Call{d.callTarget, pc + d.length};
}

bool IsReturn(const CLineTable& lines, int pc)
{
    const int op = lines.CodeByte(pc);
    return op == Opcode::kRet || op == Opcode::kReti;
}

LineExits ExitsOfLine(const CLineTable& lines, int pc)
{
    LineExits exits;
    QString file;
    int exact = 0;
    const int line = lines.FindLine(pc, file, exact);
    if (line < 0) {
        exits.singleStep = true;
        return exits;
    }
    // The instructions of every piece of the line, and the bytes they cover.
    std::vector<int> starts;
    // Coverage of all pieces is gathered before any target is judged, since a jump in one piece
    // may land in a later one.
    std::set<int> covered;
    for (int i = 0; i < lines.EntryCount(); ++i) {
        const LineEntry& e = lines.Entry(i);
        if (e.line != line || e.filename != file) {
            continue;
        }
        const int op = lines.CodeByte(e.address);
        const int length = op < 0 ? 1 : InstructionLength(static_cast<uint8_t>(op));
        starts.push_back(e.address);
        for (int a = e.address; a < e.address + length; ++a) {
            covered.insert(a);
        }
    }
    std::set<int> found;
    for (const int at : starts) {
        const Decoded d = Decode(lines, at);
        if (d.unknown) {
            exits.singleStep = true;
        }
        if (d.callTarget >= 0) {
            exits.calls = true;
        }
        std::vector<int> to = d.jumps;
        if (d.fallsThrough && d.length > 0) {
            to.push_back(at + d.length);
        }
        for (const int target : to) {
            // With JZ +0x10 at 0x0100 and 0x0102 also on the line, only 0x0112 is an exit. The set
            // drops a target reached by several instructions.
            if (covered.count(target) == 0 && found.insert(target).second) {
                exits.addresses.push_back(target);
            }
        }
    }
    std::sort(exits.addresses.begin(), exits.addresses.end());
    return exits;
}

}  // namespace StepPlan
