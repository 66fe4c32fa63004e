/*
 * Scales a byte by a fraction, multiplying before dividing: 7 * 3 / 4 gives 5.
 */
#include "mathlib.h"

unsigned int scale(unsigned char v, unsigned char num, unsigned char den)
{
    if (den == 0) {
        return 0;
    }
    return (unsigned int)v * num / den;
}
