/* Interrupts: timer 0 in auto-reload mode interrupts every 100 cycles and its handler counts
   and mixes; the main loop works on 16-bit values meanwhile, ending in the idle loop. */
#include <8052.h>
#include <stdint.h>

#ifndef ROUNDS
#define ROUNDS 1
#endif

volatile uint16_t ticks;
volatile uint8_t mixed;

void Tick(void) __interrupt(1)
{
    ticks++;
    mixed = (uint8_t)((mixed << 1) | (mixed >> 7)) ^ (uint8_t)ticks;
}

void main(void)
{
    uint32_t round;
    uint16_t a = 1, b = 3;
    TMOD = 0x02;
    TH0 = 256 - 100;
    TL0 = 256 - 100;
    TR0 = 1;
    ET0 = 1;
    EA = 1;
    for (round = 0; round < ROUNDS; round++) {
        a = a * 3 + b;
        b ^= a >> 3;
    }
    EA = 0;
    TR0 = 0;
    while (1)
        ;
}
