/*
 * Carries bytes both ways between a pseudo-terminal and the simulator's line on a thread of its
 * own, adding them to one total. Start opens both ends before it launches the thread, and the
 * destructor stops the thread before closing them. The total is atomic, so a test can read or
 * reset it while traffic flows.
 */
#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace LinkTest {

// A pseudo-terminal whose other end is joined to the simulator's line, counting what crosses.
class CCountingRelay {
public:
    ~CCountingRelay()
    {
        // The join must come before the closes, or Run could poll a closed descriptor. After a
        // failed Start there is no thread to join.
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        for (const int fd : {m_master, m_line}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // The path the adapter opens; empty on failure.
    QString Start(const QString& simulatorLink, const QString& linkPath)
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
            return {};
        }
        m_line = ::open(QFile::encodeName(simulatorLink).constData(), O_RDWR | O_NOCTTY);
        if (m_line < 0) {
            return {};
        }
        // Raw mode keeps the terminal layer from echoing or translating bytes, which would alter
        // both data and count.
        termios raw{};
        ::tcgetattr(m_line, &raw);
        ::cfmakeraw(&raw);
        ::cfsetspeed(&raw, B57600);
        ::tcsetattr(m_line, TCSANOW, &raw);
        QFile::link(QString::fromLocal8Bit(::ptsname(m_master)), linkPath);
        m_thread = std::thread([this] { Run(); });
        return linkPath;
    }
    void ResetCount() { m_bytes = 0; }
    long Bytes() const { return m_bytes.load(); }

private:
    void Run()
    {
        char buffer[4096];
        while (!m_stop) {
            pollfd fds[2] = {{m_master, POLLIN, 0}, {m_line, POLLIN, 0}};
            // The 20 ms limit lets an idle thread notice m_stop.
            if (::poll(fds, 2, 20) <= 0) {
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                if ((fds[i].revents & POLLIN) == 0) {
                    continue;
                }
                const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    // Counted once, on reading, whichever way the bytes go.
                    m_bytes += got;
                    [[maybe_unused]] const ssize_t put =
                        ::write(i == 0 ? m_line : m_master, buffer, static_cast<size_t>(got));
                }
            }
        }
    }

    int m_master = -1;
    int m_line = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_bytes{0};
    std::thread m_thread;
};

}  // namespace LinkTest
