/* The long-running program of the speed benchmark: rounds of a sieve in external RAM, a CRC
   over it and some 32-bit arithmetic, ending in the idle loop. */
#include <stdint.h>

#ifndef ROUNDS
#define ROUNDS 1
#endif

__xdata uint8_t sieve[2048];
uint16_t primes;
uint16_t crc;
uint32_t mix;

void main(void)
{
    uint16_t round, i, j;
    for (round = 0; round < ROUNDS; round++) {
        primes = 0;
        for (i = 0; i < 2048; i++)
            sieve[i] = 1;
        for (i = 2; i < 2048; i++) {
            if (!sieve[i])
                continue;
            primes++;
            for (j = i + i; j < 2048; j += i)
                sieve[j] = 0;
        }
        crc = 0xFFFF;
        for (i = 0; i < 2048; i += 8) {
            uint8_t b;
            crc ^= sieve[i] | (uint8_t)i;
            for (b = 0; b < 8; b++)
                crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        }
        mix = mix * 1103515245UL + crc + primes;
    }
    while (1)
        ;
}
