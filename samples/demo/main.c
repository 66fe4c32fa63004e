/* Demo program for the simulated target: fills a table of squares in external RAM, sums it,
 * reports the sum on the serial port and stops in an idle loop. */
#include <8052.h>

__xdata unsigned int squares[16];
unsigned long total;

static void uart_init(void)
{
    SCON = 0x50;  /* mode 1, receiver on */
    TMOD = 0x20;  /* timer 1 auto-reload */
    TH1 = 0xFD;   /* 9600 baud at 11.0592 MHz */
    TR1 = 1;
    TI = 1;
}

static void put_char(char c)
{
    while (!TI) {
    }
    TI = 0;
    SBUF = c;
}

static void put_hex(unsigned long v)
{
    signed char shift;
    for (shift = 28; shift >= 0; shift -= 4) {
        put_char("0123456789ABCDEF"[(v >> shift) & 0x0F]);
    }
}

void main(void)
{
    unsigned char i;
    uart_init();
    for (i = 0; i < 16; i++) {
        squares[i] = (unsigned int)i * i;
    }
    total = 0;
    for (i = 0; i < 16; i++) {
        total += squares[i];
    }
    put_hex(total);
    put_char('\n');
    P1 = (unsigned char)total;
    while (1) {
    }
}
