/*
 * Computes a CRC-8 bit by bit, high bit first, without a table; a length of 0 returns 0.
 */
#include "mathlib.h"

unsigned char crc8(const __xdata unsigned char *data, unsigned char length)
{
    unsigned char crc = 0;
    while (length--) {
        unsigned char bit;
        crc ^= *data++;
        for (bit = 0; bit < 8; bit++) {
            crc = (crc & 0x80) ? (unsigned char)((crc << 1) ^ 0x07) : (unsigned char)(crc << 1);
        }
    }
    return crc;
}
