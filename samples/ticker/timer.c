/* Timer 0 in 16-bit mode, reloaded for a 1 ms tick at 12 MHz; its interrupt counts ticks. */
#include <DO80Z520.h>

#include "ticker.h"

#define RELOAD_HIGH 0xFC
#define RELOAD_LOW 0x18

volatile unsigned int ticks;

void timer_init(void)
{
    TMOD = (TMOD & 0xF0) | 0x01;
    TH0 = RELOAD_HIGH;
    TL0 = RELOAD_LOW;
    ticks = 0;
    ET0 = 1;
    EA = 1;
    TR0 = 1;
}

void timer0_isr(void) __interrupt(1)
{
    TH0 = RELOAD_HIGH;
    TL0 = RELOAD_LOW;
    ticks++;
}
