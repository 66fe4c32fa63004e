#pragma once

#include <QByteArrayView>

#include <cstdio>

// The process's standard streams and whole writes to descriptors, for programs that speak a
// protocol on standard input and output or draw progress on a terminal.
namespace Host {

// True when the stream is a terminal (a progress line may be redrawn in place).
bool IsTerminal(std::FILE* stream);

// Writes every byte, waiting while a pipe is full (also on a non-blocking descriptor) and going
// on after signals. False when the reading side is gone or the write fails; a closed reader
// never raises SIGPIPE, whose default would end the process, and the calling thread's signal
// mask is as it was afterwards.
bool WriteAll(int fd, QByteArrayView bytes);

// Standard input and output given over to a protocol while this lives. Output() is a
// descriptor of its own (closed on exec) on what standard output was; descriptor 1 (and with it
// stdout) now writes to standard error, so a stray print of any library lands there and never
// inside a frame. Standard output stays on standard error afterwards; Output() is closed.
class CProtocolStdio {
public:
    CProtocolStdio();
    ~CProtocolStdio();
    CProtocolStdio(const CProtocolStdio&) = delete;
    CProtocolStdio& operator=(const CProtocolStdio&) = delete;

    int Input() const;
    // -1 when standard output could not be copied.
    int Output() const { return m_output; }

private:
    int m_output;
};

}  // namespace Host
