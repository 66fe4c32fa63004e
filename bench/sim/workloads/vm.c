/* A small bytecode interpreter: the program and a lookup table live in code memory (read with
   MOVC), the opcodes are dispatched through a switch (a jump table), ending in the idle loop. */
#include <stdint.h>

#ifndef ROUNDS
#define ROUNDS 1
#endif

enum { OP_PUSH, OP_ADD, OP_XOR, OP_LOOK, OP_DUP, OP_SWAP, OP_DEC, OP_JNZ, OP_POP, OP_END };

__code const uint8_t program[] = {
    OP_PUSH, 7, OP_PUSH, 40,           /* acc, counter */
    OP_SWAP, OP_LOOK, OP_PUSH, 3, OP_ADD, OP_DUP, OP_XOR, OP_PUSH, 0x5C, OP_XOR, OP_SWAP,
    OP_DEC, OP_JNZ, 4,                 /* loop while the counter is not 0 */
    OP_POP, OP_END,
};

__code const uint8_t table[256] = {
#define ROW(n) n, n + 3, n + 5, n + 7, n + 11, n + 13, n + 17, n + 19
#define ROWS8(n) ROW(n), ROW(n + 8), ROW(n + 16), ROW(n + 24), ROW(n + 32), ROW(n + 40), ROW(n + 48), ROW(n + 56)
    ROWS8(0), ROWS8(64), ROWS8(128), ROWS8(192)
};

uint8_t stack[8];
volatile uint8_t result;

uint8_t Run(void)
{
    uint8_t pc = 0, sp = 0, t;
    for (;;) {
        switch (program[pc++]) {
        case OP_PUSH: stack[sp++] = program[pc++]; break;
        case OP_ADD: sp--; stack[sp - 1] += stack[sp]; break;
        case OP_XOR: sp--; stack[sp - 1] ^= stack[sp]; break;
        case OP_LOOK: stack[sp - 1] = table[stack[sp - 1]]; break;
        case OP_DUP: stack[sp] = stack[sp - 1]; sp++; break;
        case OP_SWAP: t = stack[sp - 1]; stack[sp - 1] = stack[sp - 2]; stack[sp - 2] = t; break;
        case OP_DEC: stack[sp - 1]--; break;
        case OP_JNZ: if (stack[sp - 1]) pc = program[pc]; else pc++; break;
        case OP_POP: sp--; break;
        default: return stack[sp - 1];
        }
    }
}

void main(void)
{
    uint16_t round;
    for (round = 0; round < ROUNDS; round++)
        result ^= Run();
    while (1)
        ;
}
