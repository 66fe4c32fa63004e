/* ktest: the serial port at 9600 baud (11.0592 MHz), the counts and the exit write. */
#include "ktest.h"

#include <8052.h>

/* Reports test results over the serial port by polling and counts the failures. A failing check
   only prints and raises failed_checks; ktest_run compares that count before and after a test to
   choose PASS or FAIL. ktest_begin must come first, because put_char waits for TI, which needs
   timer 1 running. */
static __xdata __at(KTEST_EXIT_ADDRESS) volatile unsigned char exit_status;
static unsigned char failed_checks;
static unsigned char tests_run;
static unsigned char tests_failed;

static void put_char(char c)
{
    SBUF = c;
    while (!TI) {
    }
    TI = 0;
}

void ktest_puts(const char *text)
{
    while (*text) {
        put_char(*text++);
    }
}

static void put_number(unsigned int value)
{
    char digits[6];
    unsigned char n = 0;
    /* Digits come out lowest first, so 407 is stored as 7, 0, 4 and sent backwards; testing at the
       end makes 0 print one digit. */
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n != 0) {
        put_char(digits[--n]);
    }
}

void ktest_begin(void)
{
    SCON = 0x50; /* mode 1 */
    TMOD = 0x20; /* timer 1 reloads */
    TH1 = 0xFD;  /* 9600 baud */
    TR1 = 1;
}

void ktest_check(unsigned char ok, const char *file, unsigned int line, const char *text)
{
    if (ok) {
        return;
    }
    ++failed_checks;
    ktest_puts("FAIL ");
    ktest_puts(file);
    put_char(':');
    put_number(line);
    ktest_puts(": ");
    ktest_puts(text);
    put_char('\n');
}

void ktest_run(void (*test)(void), const char *name)
{
    const unsigned char before = failed_checks;
    ++tests_run;
    test();
    if (failed_checks != before) {
        ++tests_failed;
        ktest_puts("FAIL ");
    } else {
        ktest_puts("PASS ");
    }
    ktest_puts(name);
    put_char('\n');
}

void ktest_end(void)
{
    put_number(tests_run);
    ktest_puts(" tests, ");
    put_number(tests_failed);
    ktest_puts(" failed\n");
    /* Comes after the totals because this write can end the run. */
    exit_status = tests_failed;
    while (1) {
    }
}
