/* mixed: copies a table into external RAM with its nibbles swapped (assembler), takes its CRC
 * and a scaled value (library), shows them on the ports and stops in an idle loop. */
#include <DO80Z520.h>

#include "mathlib/mathlib.h"
#include "mixed.h"

#define TABLE_SIZE 8

__code const unsigned char table[TABLE_SIZE] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
__xdata unsigned char copy[TABLE_SIZE];
unsigned char crc;

void main(void)
{
    unsigned char i;
    for (i = 0; i < TABLE_SIZE; i++) {
        copy[i] = nibble_swap(table[i]);
    }
    crc = crc8(copy, TABLE_SIZE);
    P1 = crc;
    P2 = bit_count(crc);
    P3 = (unsigned char)scale(crc, 3, 4);
    for (;;) {
    }
}
