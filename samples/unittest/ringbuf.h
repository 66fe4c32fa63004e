/* A byte ring buffer of 8 places: the code under test. */
#ifndef RINGBUF_H
#define RINGBUF_H

#define RINGBUF_SIZE 8

struct ringbuf {
    unsigned char data[RINGBUF_SIZE];
    unsigned char head; /* next place to write */
    unsigned char count;
};

void ringbuf_init(struct ringbuf *r);
/* 0 when the buffer is full (the byte is not stored), else 1. */
unsigned char ringbuf_put(struct ringbuf *r, unsigned char byte);
/* -1 when the buffer is empty, else the oldest byte. */
int ringbuf_get(struct ringbuf *r);

#endif
