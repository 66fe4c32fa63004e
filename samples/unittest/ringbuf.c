/*
 * A fixed-size byte queue that stores just the write position and the fill count; the read
 * position is worked out from these two.
 */
#include "ringbuf.h"

void ringbuf_init(struct ringbuf *r)
{
    r->head = 0;
    r->count = 0;
}

unsigned char ringbuf_put(struct ringbuf *r, unsigned char byte)
{
    if (r->count == RINGBUF_SIZE) {
        return 0;
    }
    r->data[r->head] = byte;
    r->head = (r->head + 1) % RINGBUF_SIZE;
    ++r->count;
    return 1;
}

int ringbuf_get(struct ringbuf *r)
{
    unsigned char tail;
    if (r->count == 0) {
        return -1;
    }
    /* The oldest byte lies count places behind head. Adding RINGBUF_SIZE first avoids a negative
       remainder: head 1 and count 3 give (1 + 8 - 3) % 8 = 6. */
    tail = (unsigned char)((r->head + RINGBUF_SIZE - r->count) % RINGBUF_SIZE);
    --r->count;
    return r->data[tail];
}
