#pragma once

#include <cstdint>

// Operand kinds of the opcode table; single-bit flags.
enum OperandKind : uint32_t {
    OpNone = 0,
    OpA = 0x1,
    OpR0 = 0x2,
    OpR1 = 0x4,
    OpR2 = 0x8,
    OpR3 = 0x10,
    OpR4 = 0x20,
    OpR5 = 0x40,
    OpR6 = 0x80,
    OpR7 = 0x100,
    OpDirect = 0x200,
    OpRel = 0x400,
    OpAddr11 = 0x800,
    OpAddr16 = 0x1000,
    OpBit = 0x2000,
    OpNotBit = 0x4000,
    OpAtR0 = 0x8000,
    OpAtR1 = 0x10000,
    OpAtDptr = 0x20000,
    OpAtAPlusPc = 0x40000,
    OpAtAPlusDptr = 0x80000,
    OpDptr = 0x100000,
    OpData = 0x200000,
    OpData16 = 0x400000,
    OpC = 0x800000,
    OpAB = 0x1000000,
};

struct OpcodeInfo {
    uint8_t length;  // 1, 2 or 3
    const char* mnemonic;
    uint32_t operands[3];  // in written order; OpNone when absent
};

// The 8051 opcode map; every one of the 256 opcodes has an entry (0xA5 is DEC DPTR).
const OpcodeInfo& OpcodeAt(uint8_t opcode);

inline int InstructionLength(uint8_t opcode)
{
    return OpcodeAt(opcode).length;
}

// Opcodes the line table and the stepping logic look for.
namespace Opcode {
inline constexpr int kRet = 0x22;
inline constexpr int kReti = 0x32;
inline constexpr int kLcall = 0x12;
inline constexpr int kLjmp = 0x02;
inline constexpr int kSjmp = 0x80;

inline bool IsAjmp(int op)
{
    return (op & 0x1F) == 0x01;
}
inline bool IsAcall(int op)
{
    return (op & 0x1F) == 0x11;
}
}  // namespace Opcode
