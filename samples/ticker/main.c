/* ticker: records twelve timer events two ticks apart, then shows their checksum on P1 and
 * stops in an idle loop. */
#include <DO80Z520.h>

#include "ticker.h"

__idata unsigned char history[4];
unsigned int last_sum;

void main(void)
{
    unsigned char n = 0;
    timer_init();
    events_reset();
    while (n < 12) {
        unsigned int now;
        EA = 0;
        now = ticks;
        EA = 1;
        if (now >= (unsigned int)n * 2) {
            events_push(n, now);
            history[n & 3] = n;
            n++;
        }
    }
    EA = 0;
    last_sum = events_checksum();
    P1 = (unsigned char)last_sum;
    for (;;) {
    }
}
