/* Bit operations: bit variables, bit tests, shifts and rotations of bytes and words, a parity
   count, ending in the idle loop. */
#include <stdint.h>

#ifndef ROUNDS
#define ROUNDS 1
#endif

__bit flagA, flagB, flagC;
__data __at(0x20) volatile uint8_t bitsByte;
volatile uint16_t count;

void main(void)
{
    uint32_t round;
    uint8_t v = 0x5A, b, parity;
    uint16_t w = 0xACE1;
    for (round = 0; round < ROUNDS; round++) {
        parity = 0;
        for (b = 0; b < 8; b++) {
            flagA = (v >> b) & 1;
            flagB = flagA ^ flagC;
            flagC = flagB && !flagA;
            if (flagB)
                parity++;
        }
        w = (w >> 1) ^ (-(w & 1) & 0xB400u);
        v = (uint8_t)((v << 3) | (v >> 5)) ^ (uint8_t)w;
        bitsByte ^= v & 0x81;
        count += parity + flagC;
    }
    while (1)
        ;
}
