#include "host/StandardStreams.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace Host {

namespace {

// SIGPIPE held back on this thread around the writes. A write into a pipe without a reader
// raises it at the writing thread, so it waits here instead, and is taken away again unless it
// was already waiting before (then it is someone else's).
class CPipeSignalHeld {
public:
    CPipeSignalHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_oldMask);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    }
    ~CPipeSignalHeld()
    {
        if (m_raised && !m_wasPending) {
            const timespec none{};
            while (sigtimedwait(&m_pipe, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
    }
    CPipeSignalHeld(const CPipeSignalHeld&) = delete;
    CPipeSignalHeld& operator=(const CPipeSignalHeld&) = delete;

    void NoteRaised() { m_raised = true; }

private:
    sigset_t m_pipe;
    sigset_t m_oldMask;
    bool m_wasPending = false;
    bool m_raised = false;
};

}  // namespace

bool IsTerminal(std::FILE* stream)
{
    return stream != nullptr && ::isatty(fileno(stream)) != 0;
}

bool WriteAll(int fd, QByteArrayView bytes)
{
    CPipeSignalHeld held;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, -1);
            continue;
        }
        if (n < 0 && errno == EPIPE) {
            held.NoteRaised();
        }
        return false;
    }
    return true;
}

CProtocolStdio::CProtocolStdio()
{
    std::fflush(stdout);
    // Close-on-exec: a build tool started meanwhile must not hold the client's pipe open.
    m_output = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_output >= 0) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
    }
}

CProtocolStdio::~CProtocolStdio()
{
    if (m_output >= 0) {
        ::close(m_output);
    }
}

int CProtocolStdio::Input() const
{
    return STDIN_FILENO;
}

}  // namespace Host
