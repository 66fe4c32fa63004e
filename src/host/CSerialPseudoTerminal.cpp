/*
 * Creates a pseudo-terminal pair and plays the far side of the wire on its master end. That end is
 * non-blocking, so waiting happens in poll, which also watches an eventfd. Interrupt sets a flag
 * and signals the eventfd, whose counter is not read back, so one call ends the current wait and
 * stays in force. Open has to succeed before Read or Write can transfer anything.
 */
#include "host/CSerialPseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

CSerialPseudoTerminal::~CSerialPseudoTerminal()
{
    HangUp();
    if (m_heldSlave >= 0) {
        ::close(m_heldSlave);
    }
    if (m_interrupt >= 0) {
        ::close(m_interrupt);
    }
}

bool CSerialPseudoTerminal::Open()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        // Descriptors opened before a failing step stay in their members, and the destructor
        // closes them.
        return false;
    }
    char name[128] = {};
    if (ptsname_r(m_master, name, sizeof name) != 0) {
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    m_heldSlave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    m_interrupt = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return m_heldSlave >= 0 && m_interrupt >= 0;
}

QByteArray CSerialPseudoTerminal::Read(int timeoutMs)
{
    QByteArray out;
    if (m_master < 0 || m_interrupted) {
        return out;
    }
    pollfd fds[2] = {{m_master, POLLIN, 0}, {m_interrupt, POLLIN, 0}};
    int r;
    do {
        r = poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r <= 0 || fds[1].revents != 0 || (fds[0].revents & POLLIN) == 0) {
        return out;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        // An empty queue ends the loop with EAGAIN; chunks gathered before that, or before an
        // error, are still returned.
        if (n <= 0) {
            break;
        }
        out.append(buffer, static_cast<qsizetype>(n));
    }
    return out;
}

bool CSerialPseudoTerminal::Write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (m_master < 0 || m_interrupted) {
            return false;
        }
        const ssize_t n =
            ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        pollfd fds[2] = {{m_master, POLLOUT, 0}, {m_interrupt, POLLIN, 0}};
        // The result is not needed: the loop head checks the flag again, and the limit merely
        // bounds the sleep between tries.
        poll(fds, 2, 100);
    }
    return true;
}

void CSerialPseudoTerminal::Interrupt()
{
    // Set before the event is signalled, so a writer woken by it finds the flag already true.
    m_interrupted = true;
    if (m_interrupt >= 0) {
        eventfd_write(m_interrupt, 1);
    }
}

void CSerialPseudoTerminal::HangUp()
{
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}
