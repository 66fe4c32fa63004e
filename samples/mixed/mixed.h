/* mixed: the assembler helpers of util.asm. */
#ifndef MIXED_H
#define MIXED_H

unsigned char nibble_swap(unsigned char v);
unsigned char bit_count(unsigned char v);

#endif
