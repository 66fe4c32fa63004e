#include "host/CSerialDevice.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr std::pair<int, speed_t> kSpeeds[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

std::optional<speed_t> SpeedFor(int baud)
{
    for (const auto& [rate, speed] : kSpeeds) {
        if (rate == baud) {
            return speed;
        }
    }
    return std::nullopt;
}

int BaudFor(speed_t speed)
{
    for (const auto& [rate, s] : kSpeeds) {
        if (s == speed) {
            return rate;
        }
    }
    return 0;
}

// Errors that mean "nothing to do now" rather than a broken device.
bool IsTransient(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// Raw 8N1, receiver on, modem status ignored, no software or hardware flow control.
// An unsupported rate keeps the speed the port has (the line is still made raw).
bool ApplyLineSettings(int fd, int baud)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        return false;
    }
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    // VMIN 1: an empty non-blocking read fails with EAGAIN, so a read of 0 bytes means hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (const auto speed = SpeedFor(baud)) {
        cfsetispeed(&t, *speed);
        cfsetospeed(&t, *speed);
    }
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

CSerialDevice::~CSerialDevice()
{
    Close();
}

SerialOpenStatus CSerialDevice::Open(const QString& path, const SerialLineSettings& settings)
{
    std::lock_guard life(m_lifeMutex);
    if (const int release = m_releaseFd.load(); release >= 0) {
        eventfd_write(release, 1);
    }
    std::unique_lock io(m_ioMutex);
    CloseLocked();

    const int release = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (release < 0) {
        return SerialOpenStatus::EventFailed;
    }
    const int fd =
        ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::close(release);
        return SerialOpenStatus::OpenFailed;
    }
    ioctl(fd, TIOCEXCL);  // further opens fail for everyone but root; flock covers root
    tcflush(fd, TCIOFLUSH);
    if (!ApplyLineSettings(fd, settings.baud)) {
        ::close(fd);
        ::close(release);
        return SerialOpenStatus::LineSettingsFailed;
    }
    if (settings.raiseModemLines) {
        int lines = TIOCM_DTR | TIOCM_RTS;
        ioctl(fd, TIOCMBIS, &lines);  // a pseudo-terminal has no modem lines: not an error
    }
    tcflush(fd, TCIOFLUSH);
    m_fd = fd;
    m_releaseFd = release;
    m_settings = settings;
    return SerialOpenStatus::Ok;
}

void CSerialDevice::Close()
{
    std::lock_guard life(m_lifeMutex);
    if (const int release = m_releaseFd.load(); release >= 0) {
        eventfd_write(release, 1);
    }
    std::unique_lock io(m_ioMutex);
    CloseLocked();
}

void CSerialDevice::CloseLocked()
{
    if (m_fd >= 0) {
        ::close(m_fd);  // also drops the flock
        m_fd = -1;
    }
    if (const int release = m_releaseFd.exchange(-1); release >= 0) {
        ::close(release);
    }
}

bool CSerialDevice::IsOpen() const
{
    std::shared_lock io(m_ioMutex);
    return m_fd >= 0;
}

std::size_t CSerialDevice::BytesWaiting()
{
    std::shared_lock io(m_ioMutex);
    int waiting = 0;
    if (m_fd < 0 || ioctl(m_fd, FIONREAD, &waiting) != 0 || waiting < 0) {
        return 0;
    }
    return static_cast<std::size_t>(waiting);
}

SerialTransfer CSerialDevice::Read(std::uint8_t* buffer, std::size_t max)
{
    std::shared_lock io(m_ioMutex);
    if (m_fd < 0 || max == 0) {
        return {};
    }
    const ssize_t n = ::read(m_fd, buffer, max);
    if (n > 0) {
        return {static_cast<std::size_t>(n), false};
    }
    if (n < 0 && IsTransient(errno)) {
        return {};
    }
    return {0, true};  // end of file on a terminal is a hang-up; EIO an unplugged device
}

int CSerialDevice::WriteTimeoutMs(std::size_t count) const
{
    const long long total =
        static_cast<long long>(m_settings.writeTimeoutPerByteMs) * static_cast<long long>(count) +
        m_settings.writeTimeoutConstantMs;
    if (total > 0) {
        return static_cast<int>(std::min<long long>(total, 24LL * 3600 * 1000));
    }
    const long long baud = std::max(m_settings.baud, 300);
    return static_cast<int>(std::min<long long>(
        2 * (static_cast<long long>(count) * 10 * 1000 / baud) + 1000, 24LL * 3600 * 1000));
}

SerialTransfer CSerialDevice::Write(const std::uint8_t* bytes, std::size_t count)
{
    std::shared_lock io(m_ioMutex);
    SerialTransfer result;
    if (m_fd < 0) {
        return result;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(WriteTimeoutMs(count));
    while (result.count < count) {
        const ssize_t n = ::write(m_fd, bytes + result.count, count - result.count);
        if (n > 0) {
            result.count += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || !IsTransient(errno)) {
            result.lost = true;
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;  // write time-out: the caller sees the short count
        }
        pollfd fds[2] = {{m_fd, POLLOUT, 0}, {m_releaseFd.load(), POLLIN, 0}};
        const int r = poll(fds, 2, static_cast<int>(left.count()));
        if (r < 0 && errno != EINTR) {
            break;
        }
        if (fds[1].revents != 0) {
            break;  // Close
        }
        if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            result.lost = true;
            break;
        }
    }
    return result;
}

SerialWait CSerialDevice::WaitForInput()
{
    std::shared_lock io(m_ioMutex);
    if (m_fd < 0) {
        return SerialWait::Released;
    }
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_releaseFd.load(), POLLIN, 0}};
        const int r = poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SerialWait::Error;
        }
        if (fds[1].revents != 0) {
            return SerialWait::Released;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            return SerialWait::DataReady;  // data before a hang-up is still read
        }
        if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return SerialWait::Lost;
        }
    }
}

void CSerialDevice::Purge()
{
    std::shared_lock io(m_ioMutex);
    if (m_fd >= 0) {
        tcflush(m_fd, TCIOFLUSH);
    }
}

int CSerialDevice::CurrentBaud() const
{
    std::shared_lock io(m_ioMutex);
    termios t{};
    if (m_fd < 0 || tcgetattr(m_fd, &t) != 0) {
        return 0;
    }
    return BaudFor(cfgetospeed(&t));
}
