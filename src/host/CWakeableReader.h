#pragma once

#include <QByteArray>

// Blocking reads of a descriptor it does not own (a pipe, standard input) that another thread can
// end at once: Read waits for bytes, the end of the input or Wake, whichever comes first. Wake
// is lasting: the blocked Read and every later one return Woken, even with bytes waiting, so a
// reader thread that is told to stop never picks up one more message.
class CWakeableReader {
public:
    enum class EStatus { Data, End, Woken };
    struct SRead {
        EStatus status = EStatus::End;
        QByteArray bytes;  // Data only
    };

    explicit CWakeableReader(int fd);
    ~CWakeableReader();
    CWakeableReader(const CWakeableReader&) = delete;
    CWakeableReader& operator=(const CWakeableReader&) = delete;

    // Up to `max` bytes as they come. End when the writer has closed its side or the
    // descriptor fails; a signal that interrupts the wait is not an end.
    SRead Read(qsizetype max = 4096);
    // Any thread.
    void Wake();

private:
    int m_fd;
    int m_wakeFd;  // an eventfd; -1 if none could be made, then only the input ends a Read
};
