/* 32-bit library calls: multiply, divide and modulo of unsigned and signed longs in a loop
   (SDCC's _mullong, _divulong, _modulong, _divslong), ending in the idle loop. */
#include <stdint.h>

#ifndef ROUNDS
#define ROUNDS 1
#endif

volatile uint32_t sink;

void main(void)
{
    uint32_t x = 12345678UL, acc = 0;
    int32_t s = -987654L;
    uint16_t round;
    for (round = 0; round < ROUNDS; round++) {
        x = x * 1664525UL + 1013904223UL;
        acc += x / 10007UL + x % 977UL;
        s = s / 3 - (int32_t)(x >> 20);
        acc ^= (uint32_t)s;
    }
    sink = acc;
    while (1)
        ;
}
