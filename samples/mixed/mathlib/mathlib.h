/* mathlib: a small library sub-project of the mixed sample. */
#ifndef MATHLIB_H
#define MATHLIB_H

/* CRC-8 (polynomial 0x07, start 0) of `length` bytes. */
unsigned char crc8(const __xdata unsigned char *data, unsigned char length);
/* v * num / den, rounded down; den 0 gives 0. */
unsigned int scale(unsigned char v, unsigned char num, unsigned char den);

#endif
