/* ticker: shared declarations of the timer and the event ring. */
#ifndef TICKER_H
#define TICKER_H

#define EVENT_SLOTS 8

struct event {
    unsigned char id;
    unsigned int stamp;
};

extern volatile unsigned int ticks;

void timer_init(void);
/* Declared here so that the module holding main() gets the vector to it. */
void timer0_isr(void) __interrupt(1);

void events_reset(void);
void events_push(unsigned char id, unsigned int stamp);
struct event *events_at(unsigned char index);
unsigned char events_count(void);
unsigned int events_checksum(void);

#endif
