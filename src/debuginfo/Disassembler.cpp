/*
 * Turns the bytes at one code address into a line of text. DisassembleAt looks up the opcode,
 * counts its operands and gathers the operand bytes into a CInstruction, which works out for each
 * operand which byte it is stored in. The line-table entry at that address, if there is one, then
 * supplies the source location and the function offset. Nothing is kept between calls.
 */
#include "debuginfo/Disassembler.h"

#include "debuginfo/CLineTable.h"
#include "debuginfo/OpcodeTable.h"

namespace {

QString Hex(int value)
{
    // A byte missing from the end of the code image.
    if (value < 0) {
        return QStringLiteral("??");
    }
    return QStringLiteral("0x") + QString::number(value, 16);
}

const char* FixedOperandText(uint32_t kind)
{
    switch (kind) {
    case OpA:
        return "A";
    case OpR0:
        return "R0";
    case OpR1:
        return "R1";
    case OpR2:
        return "R2";
    case OpR3:
        return "R3";
    case OpR4:
        return "R4";
    case OpR5:
        return "R5";
    case OpR6:
        return "R6";
    case OpR7:
        return "R7";
    case OpC:
        return "C";
    case OpAB:
        return "AB";
    case OpDptr:
        return "DPTR";
    case OpAtR0:
        return "@R0";
    case OpAtR1:
        return "@R1";
    case OpAtDptr:
        return "@DPTR";
    case OpAtAPlusPc:
        return "@A+PC";
    case OpAtAPlusDptr:
        return "@A+DPTR";
    default:
        return nullptr;
    }
}

struct CInstruction {
    int opcode;
    const OpcodeInfo& info;
    int operandCount;
    int byte2;
    int byte3;

    // The operand byte a direct address comes from: the second byte, except in three-byte
    // instructions where the second operand is the third byte. MOV direct,direct stores the
    // source first; CJNE A,direct,rel keeps its direct in the second byte.
    int Direct(int operand) const
    {
        if (info.length != 3) {
            return byte2;
        }
        // The bytes 85 30 40 read as MOV 0x40,0x30: the destination is the third byte.
        if (opcode == 0x85) {
            return operand == 0 ? byte3 : byte2;
        }
        if (opcode == 0xB5) {
            return byte2;
        }
        return operand == 0 ? byte2 : byte3;
    }

    QString OperandText(int operand) const
    {
        const uint32_t kind = info.operands[operand];
        if (const char* fixed = FixedOperandText(kind)) {
            return QString::fromLatin1(fixed);
        }
        switch (kind) {
        case OpDirect:
            return Hex(Direct(operand));
        case OpBit:
        case OpNotBit:
        case OpAddr11:
            return Hex(byte2);
        case OpData:
            // MOV direct,#data (75 30 05) has two operands and its data in the third byte; CJNE
            // A,#data,rel (B4 05 10) has three and keeps its data in the second.
            return QStringLiteral("#") + Hex(info.length == 3 && operandCount == 2 ? byte3 : byte2);
        case OpData16:
        case OpAddr16:
            return byte2 < 0 || byte3 < 0 ? Hex(-1) : Hex(byte2 * 256 + byte3);
        case OpRel:
            // The jump offset is the last byte of the instruction.
            return Hex(info.length == 3 ? byte3 : byte2);
        default:
            return {};
        }
    }
};

}  // namespace

int DisassembleAt(const CLineTable& table, int address, QString& text, QString& offsetText)
{
    text.clear();
    offsetText.clear();
    const int opcode = table.CodeByte(address);
    // This has to come before the cast below, which would turn -1 into the opcode 0xFF.
    if (opcode < 0) {
        return -1;
    }
    const OpcodeInfo& info = OpcodeAt(static_cast<uint8_t>(opcode));
    int operandCount = 0;
    while (operandCount < 3 && info.operands[operandCount] != OpNone) {
        ++operandCount;
    }
    const CInstruction instruction{opcode, info, operandCount,
                                   info.length > 1 ? table.CodeByte(address + 1) : 0,
                                   info.length > 2 ? table.CodeByte(address + 2) : 0};

    // The blank stays even without operands, so RET reads "RET " before any location.
    text = QString::fromLatin1(info.mnemonic) + QLatin1Char(' ');
    for (int i = 0; i < operandCount; ++i) {
        if (i > 0) {
            text += QLatin1Char(',');
        }
        text += instruction.OperandText(i);
    }

    const int index = table.EntryIndexOf(address);
    if (index >= 0) {
        const LineEntry& entry = table.Entry(index);
        text += QLatin1Char('(') + entry.filename + QLatin1Char(':') + QString::number(entry.line) +
                (entry.exact == 1 ? QStringLiteral("!)") : QStringLiteral(")"));
        if (entry.lang == 1) {
            offsetText =
                entry.functionName + QLatin1Char('+') + QString::number(entry.functionOffset);
        }
    }
    return info.length;
}
