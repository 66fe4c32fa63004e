/* The program of the exec overhead benchmark: rounds of a sieve, a CRC a byte per call and a
   small sort, each round reported on the serial port (115 kbaud with SMOD from timer 1), then
   the idle loop. Calls are dense, as in real code, so that the profile's share shows. */
#include <8051.h>
#include <stdint.h>

#ifndef ROUNDS
#define ROUNDS 1
#endif

__xdata uint8_t sieve[1024];
__xdata uint8_t table[64];
uint16_t crc;

static void put(char c)
{
    SBUF = c;
    while (!TI)
        ;
    TI = 0;
}

static void put_hex(uint16_t v)
{
    static const char digits[] = "0123456789abcdef";
    uint8_t shift;
    for (shift = 16; shift != 0; shift -= 4)
        put(digits[(v >> (shift - 4)) & 15]);
}

static uint16_t crc_byte(uint16_t c, uint8_t b)
{
    uint8_t i;
    c ^= b;
    for (i = 0; i < 8; i++)
        c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
    return c;
}

static uint16_t count_primes(void)
{
    uint16_t i, j, primes = 0;
    for (i = 0; i < 1024; i++)
        sieve[i] = 1;
    for (i = 2; i < 1024; i++) {
        if (!sieve[i])
            continue;
        primes++;
        for (j = i + i; j < 1024; j += i)
            sieve[j] = 0;
    }
    return primes;
}

static void sort_table(uint8_t seed)
{
    uint8_t i, j, t;
    for (i = 0; i < 64; i++)
        table[i] = (uint8_t)(i * 37 + seed);
    for (i = 1; i < 64; i++) {
        t = table[i];
        for (j = i; j > 0 && table[j - 1] > t; j--)
            table[j] = table[j - 1];
        table[j] = t;
    }
}

void main(void)
{
    uint16_t round, i;
    SCON = 0x50;
    TMOD = 0x20;
    TH1 = 0xFF;
    PCON |= 0x80;
    TR1 = 1;
    for (round = 0; round < ROUNDS; round++) {
        crc = 0xFFFF;
        for (i = 0; i < 1024; i += 4)
            crc = crc_byte(crc, sieve[i]);
        sort_table((uint8_t)round);
        put_hex(count_primes());
        put(' ');
        put_hex(crc ^ table[7]);
        put('\n');
    }
    while (1)
        ;
}
