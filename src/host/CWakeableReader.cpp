/*
 * Reads a borrowed descriptor by polling it together with an eventfd of its own, so another thread
 * can end the wait by signalling that eventfd. Each pass checks the wake-up first and reads only
 * when none is pending. A failed poll or read that is not worth repeating ends the input.
 */
#include "host/CWakeableReader.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

CWakeableReader::CWakeableReader(int fd)
    : m_fd(fd),
      m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{}

CWakeableReader::~CWakeableReader()
{
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

void CWakeableReader::Wake()
{
    if (m_wakeFd >= 0) {
        eventfd_write(m_wakeFd, 1);
    }
}

CWakeableReader::SRead CWakeableReader::Read(qsizetype max)
{
    for (;;) {
        // The counter is never read back, so the eventfd stays readable after a Wake.
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        // Without an eventfd only the first entry is polled.
        if (::poll(fds, m_wakeFd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {};
        }
        if (m_wakeFd >= 0 && fds[1].revents != 0) {
            return {EStatus::Woken, {}};
        }
        QByteArray bytes(max, Qt::Uninitialized);
        const ssize_t got = ::read(m_fd, bytes.data(), static_cast<size_t>(max));
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;  // a signal, or a descriptor someone made non-blocking: wait again
        }
        if (got <= 0) {
            // A default SRead has the status End.
            return {};
        }
        bytes.truncate(static_cast<qsizetype>(got));
        return {EStatus::Data, bytes};
    }
}
