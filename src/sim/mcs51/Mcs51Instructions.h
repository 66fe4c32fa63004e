#pragma once

// The instruction set; private to the core (included by Mcs51Execute.cpp only). Each opcode is
// its own instance of ExecuteOp, so its length is a constant in its body: the address of the
// next instruction never waits for a table lookup, only for the opcode's dispatch.

#include "mcs51/Mcs51Access.h"
#include "mcs51/Mcs51Core.h"
#include "mcs51/Mcs51Opcodes.h"
#include "mcs51/Mcs51Sfr.h"

// Case labels of the opcode groups whose low bits select a register.
#define KORVAN_CASE_RI(base)                                                                       \
    case (base):                                                                                   \
    case (base) + 1
#define KORVAN_CASE_RN(base)                                                                       \
    case (base):                                                                                   \
    case (base) + 1:                                                                               \
    case (base) + 2:                                                                               \
    case (base) + 3:                                                                               \
    case (base) + 4:                                                                               \
    case (base) + 5:                                                                               \
    case (base) + 6:                                                                               \
    case (base) + 7
// An accumulator operation with its #data, direct, @Ri and Rn forms at base+4 .. base+15.
#define KORVAN_CASE_ALU(base)                                                                      \
    case (base) + 4:                                                                               \
    case (base) + 5:                                                                               \
        KORVAN_CASE_RI((base) + 6) : KORVAN_CASE_RN((base) + 8)
#define KORVAN_CASE_EVEN_ROWS(low)                                                                 \
    case 0x00 + (low):                                                                             \
    case 0x20 + (low):                                                                             \
    case 0x40 + (low):                                                                             \
    case 0x60 + (low):                                                                             \
    case 0x80 + (low):                                                                             \
    case 0xA0 + (low):                                                                             \
    case 0xC0 + (low):                                                                             \
    case 0xE0 + (low)
#define KORVAN_CASE_ODD_ROWS(low)                                                                  \
    case 0x10 + (low):                                                                             \
    case 0x30 + (low):                                                                             \
    case 0x50 + (low):                                                                             \
    case 0x70 + (low):                                                                             \
    case 0x90 + (low):                                                                             \
    case 0xB0 + (low):                                                                             \
    case 0xD0 + (low):                                                                             \
    case 0xF0 + (low)

namespace Sim {

// Returns the address of the next instruction, or one of the stops below (the PC then stays
// at the instruction).
template <bool kWatch, uint8_t kOp>
[[gnu::always_inline]] inline int32_t CMcs51Core::ExecuteOp(uint16_t pc)
{
    constexpr uint8_t op = kOp;
    const uint8_t o1 = m_code[uint16_t(pc + 1)];
    const uint8_t o2 = m_code[uint16_t(pc + 2)];
    uint16_t next = uint16_t(pc + kInstructionLength[op]);

    // The operand of the low-nibble forms 4 (#data), 5 (direct), 6-7 (@Ri), 8-F (Rn).
    auto reg = [&]() { return uint8_t(m_bank + (op & 7)); };
    auto indirect = [&]() { return LoadIram<kWatch>(uint8_t(m_bank + (op & 1))); };
    auto source = [&]() -> uint8_t {
        switch (op & 0x0F) {
        case 4:
            return o1;
        case 5:
            return LoadDirect<kWatch>(o1);
        case 6:
        case 7:
            return LoadIram<kWatch>(indirect());
        default:
            return LoadIram<kWatch>(reg());
        }
    };
    auto jump = [&](uint8_t rel) { next = uint16_t(next + int8_t(rel)); };
    auto call = [&](uint16_t target) {
        Push<kWatch>(uint8_t(next));
        Push<kWatch>(uint8_t(next >> 8));
        next = target;
    };
    auto setFlags = [&](uint8_t mask, bool on) {
        Psw() = on ? uint8_t(Psw() | mask) : uint8_t(Psw() & ~mask);
    };

    switch (op) {
    case 0x00:
        break;  // NOP

        KORVAN_CASE_EVEN_ROWS(0x01)
            :  // AJMP addr11
              next = uint16_t((next & 0xF800) | ((op & 0xE0) << 3) | o1);
        break;
        KORVAN_CASE_ODD_ROWS(0x01)
            :  // ACALL addr11
              call(uint16_t((next & 0xF800) | ((op & 0xE0) << 3) | o1));
        break;
    case 0x02:
        next = uint16_t(o1 << 8 | o2);
        break;  // LJMP
    case 0x12:
        call(uint16_t(o1 << 8 | o2));
        break;    // LCALL
    case 0x22:    // RET
    case 0x32: {  // RETI
        const uint8_t high = Pop<kWatch>();
        const uint8_t low = Pop<kWatch>();
        next = uint16_t(high << 8 | low);
        if (op == 0x32) {
            ReturnFromInterrupt();
        }
        break;
    }
    case 0x73:
        next = uint16_t(Acc() + Dptr());
        break;  // JMP @A+DPTR
    case 0x80:  // SJMP rel
        if (o1 == 0xFE && m_stopOnIdle) {
            return kIdleLoopStop;
        }
        jump(o1);
        break;

    // Rotations and accumulator operations
    case 0x03:
        Acc() = uint8_t(Acc() >> 1 | Acc() << 7);
        break;    // RR A
    case 0x13: {  // RRC A
        const bool out = Acc() & 1;
        Acc() = uint8_t(Acc() >> 1 | (Carry() ? 0x80 : 0));
        SetCarry(out);
        break;
    }
    case 0x23:
        Acc() = uint8_t(Acc() << 1 | Acc() >> 7);
        break;    // RL A
    case 0x33: {  // RLC A
        const bool out = Acc() & 0x80;
        Acc() = uint8_t(Acc() << 1 | (Carry() ? 1 : 0));
        SetCarry(out);
        break;
    }
    case 0xC4:
        Acc() = uint8_t(Acc() << 4 | Acc() >> 4);
        break;  // SWAP A
    case 0xE4:
        Acc() = 0;
        break;  // CLR A
    case 0xF4:
        Acc() = uint8_t(~Acc());
        break;  // CPL A
    case 0xD4:
        DecimalAdjust();
        break;  // DA A

    // INC / DEC (direct forms are read-modify-write: a port's latch)
    case 0x04:
        ++Acc();
        break;
    case 0x05:
        StoreDirect<kWatch>(o1, uint8_t(LoadDirectLatch<kWatch>(o1) + 1));
        break;
        KORVAN_CASE_RI(0x06) :
        {
            const uint8_t a = indirect();
            StoreIram<kWatch>(a, uint8_t(LoadIram<kWatch>(a) + 1));
            break;
        }
        KORVAN_CASE_RN(0x08) : StoreIram<kWatch>(reg(), uint8_t(LoadIram<kWatch>(reg()) + 1));
        break;
    case 0x14:
        --Acc();
        break;
    case 0x15:
        StoreDirect<kWatch>(o1, uint8_t(LoadDirectLatch<kWatch>(o1) - 1));
        break;
        KORVAN_CASE_RI(0x16) :
        {
            const uint8_t a = indirect();
            StoreIram<kWatch>(a, uint8_t(LoadIram<kWatch>(a) - 1));
            break;
        }
        KORVAN_CASE_RN(0x18) : StoreIram<kWatch>(reg(), uint8_t(LoadIram<kWatch>(reg()) - 1));
        break;
    case 0xA3:
        SetDptr(uint16_t(Dptr() + 1));
        break;  // INC DPTR

        // Arithmetic
        KORVAN_CASE_ALU(0x20) : AddToAcc(source(), false);
        break;  // ADD
        KORVAN_CASE_ALU(0x30) : AddToAcc(source(), Carry());
        break;  // ADDC
        KORVAN_CASE_ALU(0x90) : SubtractFromAcc(source());
        break;    // SUBB
    case 0xA4: {  // MUL AB
        const unsigned product = unsigned(Acc()) * SfrRef(Sfr::kB);
        Acc() = uint8_t(product);
        SfrRef(Sfr::kB) = uint8_t(product >> 8);
        setFlags(Sfr::kCy, false);
        setFlags(Sfr::kOv, product > 0xFF);
        break;
    }
    case 0x84: {  // DIV AB: division by zero sets OV and leaves A and B alone
        const uint8_t divisor = SfrRef(Sfr::kB);
        setFlags(Sfr::kCy, false);
        setFlags(Sfr::kOv, divisor == 0);
        if (divisor != 0) {
            const uint8_t a = Acc();
            Acc() = uint8_t(a / divisor);
            SfrRef(Sfr::kB) = uint8_t(a % divisor);
        }
        break;
    }

        // Logic on A, and on a direct byte (read-modify-write)
        KORVAN_CASE_ALU(0x40) : Acc() |= source();
        break;
        KORVAN_CASE_ALU(0x50) : Acc() &= source();
        break;
        KORVAN_CASE_ALU(0x60) : Acc() ^= source();
        break;
    case 0x42:
        StoreDirect<kWatch>(o1, uint8_t(LoadDirectLatch<kWatch>(o1) | Acc()));
        break;
    case 0x52:
        StoreDirect<kWatch>(o1, uint8_t(LoadDirectLatch<kWatch>(o1) & Acc()));
        break;
    case 0x62:
        StoreDirect<kWatch>(o1, uint8_t(LoadDirectLatch<kWatch>(o1) ^ Acc()));
        break;
    case 0x43:
        StoreDirect<kWatch>(o1, uint8_t(LoadDirectLatch<kWatch>(o1) | o2));
        break;
    case 0x53:
        StoreDirect<kWatch>(o1, uint8_t(LoadDirectLatch<kWatch>(o1) & o2));
        break;
    case 0x63:
        StoreDirect<kWatch>(o1, uint8_t(LoadDirectLatch<kWatch>(o1) ^ o2));
        break;

    // Boolean operations
    case 0x72:
        SetCarry(Carry() || LoadBit<kWatch>(o1));
        break;  // ORL C,bit
    case 0xA0:
        SetCarry(Carry() || !LoadBit<kWatch>(o1));
        break;  // ORL C,/bit
    case 0x82:
        SetCarry(Carry() && LoadBit<kWatch>(o1));
        break;  // ANL C,bit
    case 0xB0:
        SetCarry(Carry() && !LoadBit<kWatch>(o1));
        break;  // ANL C,/bit
    case 0xA2:
        SetCarry(LoadBit<kWatch>(o1));
        break;  // MOV C,bit
    case 0x92:
        StoreBit<kWatch>(o1, Carry());
        break;    // MOV bit,C
    case 0xB2: {  // CPL bit (reads the latch)
        const uint8_t address = o1 < 0x80 ? uint8_t(0x20 + (o1 >> 3)) : uint8_t(o1 & 0xF8);
        const bool bit = (LoadDirectLatch<kWatch>(address) >> (o1 & 7)) & 1;
        StoreBit<kWatch>(o1, !bit);
        break;
    }
    case 0xC2:
        StoreBit<kWatch>(o1, false);
        break;  // CLR bit
    case 0xD2:
        StoreBit<kWatch>(o1, true);
        break;  // SETB bit
    case 0xB3:
        SetCarry(!Carry());
        break;  // CPL C
    case 0xC3:
        SetCarry(false);
        break;  // CLR C
    case 0xD3:
        SetCarry(true);
        break;  // SETB C

    // Conditional jumps
    case 0x10: {  // JBC bit,rel: tests and clears the bit (a port's latch)
        const uint8_t address = o1 < 0x80 ? uint8_t(0x20 + (o1 >> 3)) : uint8_t(o1 & 0xF8);
        if ((LoadDirectLatch<kWatch>(address) >> (o1 & 7)) & 1) {
            StoreBit<kWatch>(o1, false);
            jump(o2);
        }
        break;
    }
    case 0x20:
        if (LoadBit<kWatch>(o1)) {
            jump(o2);
        }
        break;  // JB
    case 0x30:
        if (!LoadBit<kWatch>(o1)) {
            jump(o2);
        }
        break;  // JNB
    case 0x40:
        if (Carry()) {
            jump(o1);
        }
        break;  // JC
    case 0x50:
        if (!Carry()) {
            jump(o1);
        }
        break;  // JNC
    case 0x60:
        if (Acc() == 0) {
            jump(o1);
        }
        break;  // JZ
    case 0x70:
        if (Acc() != 0) {
            jump(o1);
        }
        break;    // JNZ
    case 0xB4:    // CJNE A,#data,rel
    case 0xB5: {  // CJNE A,direct,rel
        const uint8_t value = op == 0xB4 ? o1 : LoadDirect<kWatch>(o1);
        SetCarry(Acc() < value);
        if (Acc() != value) {
            jump(o2);
        }
        break;
    }
        KORVAN_CASE_RI(0xB6) :
        {  // CJNE @Ri,#data,rel
            const uint8_t value = LoadIram<kWatch>(indirect());
            SetCarry(value < o1);
            if (value != o1) {
                jump(o2);
            }
            break;
        }
        KORVAN_CASE_RN(0xB8) :
        {  // CJNE Rn,#data,rel
            const uint8_t value = LoadIram<kWatch>(reg());
            SetCarry(value < o1);
            if (value != o1) {
                jump(o2);
            }
            break;
        }
    case 0xD5: {  // DJNZ direct,rel
        const uint8_t value = uint8_t(LoadDirectLatch<kWatch>(o1) - 1);
        StoreDirect<kWatch>(o1, value);
        if (value != 0) {
            jump(o2);
        }
        break;
    }
        KORVAN_CASE_RN(0xD8) :
        {  // DJNZ Rn,rel
            const uint8_t value = uint8_t(LoadIram<kWatch>(reg()) - 1);
            StoreIram<kWatch>(reg(), value);
            if (value != 0) {
                jump(o1);
            }
            break;
        }

    // Data moves
    case 0x74:
        Acc() = o1;
        break;  // MOV A,#data
    case 0x75:
        StoreDirect<kWatch>(o1, o2);
        break;  // MOV direct,#data
        KORVAN_CASE_RI(0x76) : StoreIram<kWatch>(indirect(), o1);
        break;
        KORVAN_CASE_RN(0x78) : StoreIram<kWatch>(reg(), o1);
        break;
    case 0x85:
        StoreDirect<kWatch>(o2, LoadDirect<kWatch>(o1));
        break;  // MOV dst,src: src first
        KORVAN_CASE_RI(0x86) : StoreDirect<kWatch>(o1, LoadIram<kWatch>(indirect()));
        break;
        KORVAN_CASE_RN(0x88) : StoreDirect<kWatch>(o1, LoadIram<kWatch>(reg()));
        break;
    case 0x90:
        SetDptr(uint16_t(o1 << 8 | o2));
        break;  // MOV DPTR,#data16
        KORVAN_CASE_RI(0xA6) : StoreIram<kWatch>(indirect(), LoadDirect<kWatch>(o1));
        break;
        KORVAN_CASE_RN(0xA8) : StoreIram<kWatch>(reg(), LoadDirect<kWatch>(o1));
        break;
    case 0xE5:
        Acc() = LoadDirect<kWatch>(o1);
        break;  // MOV A,direct
        KORVAN_CASE_RI(0xE6) : Acc() = LoadIram<kWatch>(indirect());
        break;
        KORVAN_CASE_RN(0xE8) : Acc() = LoadIram<kWatch>(reg());
        break;
    case 0xF5:
        StoreDirect<kWatch>(o1, Acc());
        break;  // MOV direct,A
        KORVAN_CASE_RI(0xF6) : StoreIram<kWatch>(indirect(), Acc());
        break;
        KORVAN_CASE_RN(0xF8) : StoreIram<kWatch>(reg(), Acc());
        break;
    case 0x83:
        Acc() = m_code[uint16_t(next + Acc())];
        break;  // MOVC A,@A+PC
    case 0x93:
        Acc() = m_code[uint16_t(Dptr() + Acc())];
        break;  // MOVC A,@A+DPTR
    case 0xE0:
        Acc() = LoadXdata<kWatch>(Dptr());
        break;  // MOVX A,@DPTR
    case 0xF0:
        StoreXdata<kWatch>(Dptr(), Acc());
        break;  // MOVX @DPTR,A
        KORVAN_CASE_RI(0xE2)
            :  // MOVX A,@Ri: P2's latch gives the high byte
              Acc() = LoadXdata<kWatch>(uint16_t(SfrRef(Sfr::kP2) << 8 | indirect()));
        break;
        KORVAN_CASE_RI(0xF2)
            : StoreXdata<kWatch>(uint16_t(SfrRef(Sfr::kP2) << 8 | indirect()), Acc());
        break;
    case 0xC0: {  // PUSH direct: SP is incremented before the byte is read (PUSH SP pushes SP+1)
        uint8_t& sp = SfrRef(Sfr::kSp);
        ++sp;
        StoreIram<kWatch>(sp, LoadDirect<kWatch>(o1));
        break;
    }
    case 0xD0: {  // POP direct: the byte is written after SP is decremented (POP SP loads SP)
        const uint8_t value = Pop<kWatch>();
        StoreDirect<kWatch>(o1, value);
        break;
    }
    case 0xC5: {  // XCH A,direct
        const uint8_t value = LoadDirect<kWatch>(o1);
        StoreDirect<kWatch>(o1, Acc());
        Acc() = value;
        break;
    }
        KORVAN_CASE_RI(0xC6) :
        {
            const uint8_t a = indirect();
            const uint8_t value = LoadIram<kWatch>(a);
            StoreIram<kWatch>(a, Acc());
            Acc() = value;
            break;
        }
        KORVAN_CASE_RN(0xC8) :
        {
            const uint8_t value = LoadIram<kWatch>(reg());
            StoreIram<kWatch>(reg(), Acc());
            Acc() = value;
            break;
        }
        KORVAN_CASE_RI(0xD6) :
        {  // XCHD A,@Ri: low nibbles only
            const uint8_t a = indirect();
            const uint8_t value = LoadIram<kWatch>(a);
            StoreIram<kWatch>(a, uint8_t((value & 0xF0) | (Acc() & 0x0F)));
            Acc() = uint8_t((Acc() & 0xF0) | (value & 0x0F));
            break;
        }

    case kIllegalOpcode:
        return kIllegalStop;
    }
    return next;
}

}  // namespace Sim

#undef KORVAN_CASE_RI
#undef KORVAN_CASE_RN
#undef KORVAN_CASE_ALU
#undef KORVAN_CASE_EVEN_ROWS
#undef KORVAN_CASE_ODD_ROWS
