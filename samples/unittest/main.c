/* The tests of the ring buffer, run on the simulator: see README.md. */
#include "ktest.h"
#include "ringbuf.h"

/* Shared by the tests, so each one calls ringbuf_init first and does not depend on what another
   left behind. */
static struct ringbuf buffer;

static void test_starts_empty(void)
{
    ringbuf_init(&buffer);
    KTEST_EQ(ringbuf_get(&buffer), -1);
}

static void test_keeps_the_order(void)
{
    unsigned char i;
    ringbuf_init(&buffer);
    for (i = 1; i <= 3; i++) {
        KTEST_TRUE(ringbuf_put(&buffer, i));
    }
    for (i = 1; i <= 3; i++) {
        KTEST_EQ(ringbuf_get(&buffer), i);
    }
}

static void test_wraps_around(void)
{
    unsigned char i;
    ringbuf_init(&buffer);
    /* Twenty bytes through 8 places take head past the end twice: byte 8 lands in data[0] again,
       and so does byte 16. */
    for (i = 0; i < 20; i++) {
        ringbuf_put(&buffer, i);
        KTEST_EQ(ringbuf_get(&buffer), i);
    }
}

void main(void)
{
    ktest_begin();
    KTEST_RUN(test_starts_empty);
    KTEST_RUN(test_keeps_the_order);
    KTEST_RUN(test_wraps_around);
    ktest_end();
}
