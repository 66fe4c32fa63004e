/* A ring of the last EVENT_SLOTS events in external RAM, reached through pointers. */
#include "ticker.h"

static __xdata struct event ring[EVENT_SLOTS];
/* The slot the next push writes; in a full ring it holds the oldest event, which is overwritten. */
static unsigned char head;
static unsigned char used;

void events_reset(void)
{
    head = 0;
    used = 0;
}

void events_push(unsigned char id, unsigned int stamp)
{
    __xdata struct event *slot = &ring[head];
    slot->id = id;
    slot->stamp = stamp;
    head = (head + 1) % EVENT_SLOTS;
    if (used < EVENT_SLOTS) {
        used++;
    }
}

struct event *events_at(unsigned char index)
{
    /* Index 0 is the oldest event and index must stay below used. After twelve pushes head is 4
       and used is 8, so index 0 gives (4 + 8 - 8 + 0) % 8 = 4. */
    return &ring[(head + EVENT_SLOTS - used + index) % EVENT_SLOTS];
}

unsigned char events_count(void)
{
    return used;
}

unsigned int events_checksum(void)
{
    unsigned int sum = 0;
    unsigned char i;
    for (i = 0; i < used; i++) {
        const struct event *e = events_at(i);
        sum += e->id + e->stamp;
    }
    return sum;
}
