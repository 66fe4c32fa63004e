#include "host/CSerialDevice.h"

#include "host/SerialAccess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

using namespace std::chrono_literals;

constexpr std::pair<int, speed_t> kSpeeds[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// Device numbers of the pseudo-terminals' device side (Linux: UNIX98_PTY_SLAVE_MAJOR and the
// seven majors after it).
constexpr unsigned kPtySlaveFirstMajor = 136;
constexpr unsigned kPtySlaveMajors = 8;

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

bool IsPseudoTerminal(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        return false;
    }
    const unsigned m = major(st.st_rdev);
    return m >= kPtySlaveFirstMajor && m < kPtySlaveFirstMajor + kPtySlaveMajors;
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

SerialOpenCause CauseOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
    case EIO:  // a serial device node without its hardware
        return SerialOpenCause::NoSuchDevice;
    case EACCES:
    case EPERM:
        return SerialOpenCause::PermissionDenied;
    case EBUSY:        // TIOCEXCL of another program
    case EWOULDBLOCK:  // its flock
        return SerialOpenCause::InUse;
    default:
        return SerialOpenCause::Other;
    }
}

SerialOpenResult Failure(SerialOpenStatus status, int error, const QString& path)
{
    SerialOpenResult r(status);
    r.error = error;
    r.cause = status == SerialOpenStatus::OpenFailed ? CauseOf(error) : SerialOpenCause::Other;
    const QString code = QStringLiteral(" (errno %1)").arg(error);
    switch (status == SerialOpenStatus::OpenFailed ? r.cause : SerialOpenCause::Other) {
    case SerialOpenCause::NoSuchDevice:
        r.text = path + QStringLiteral(": no such device") + code;
        break;
    case SerialOpenCause::PermissionDenied:
        r.text = path + QStringLiteral(": permission denied") + code + QStringLiteral("; ") +
                 Host::SerialAccessHint(path);
        break;
    case SerialOpenCause::InUse:
        r.text = path + QStringLiteral(": in use by another program") + code;
        break;
    default:
        if (status == SerialOpenStatus::EventFailed) {
            r.text = QStringLiteral("eventfd: ");
        } else if (status == SerialOpenStatus::LineSettingsFailed) {
            r.text = path + (error == ENOTTY ? QStringLiteral(": not a serial port, ")
                                             : QStringLiteral(": line settings refused, "));
        } else {
            r.text = path + QStringLiteral(": ");
        }
        r.text += QString::fromLocal8Bit(std::strerror(error)) + code;
        break;
    }
    return r;
}

}  // namespace

CSerialDevice::~CSerialDevice()
{
    Close();
}

SerialOpenResult CSerialDevice::Open(const QString& path, const SerialLineSettings& settings)
{
    std::lock_guard life(m_lifeMutex);
    if (const int release = m_releaseFd.load(); release >= 0) {
        eventfd_write(release, 1);
    }
    std::unique_lock io(m_ioMutex);
    CloseLocked();

    const int release = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (release < 0) {
        return Failure(SerialOpenStatus::EventFailed, errno, path);
    }
    const int fd =
        ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        ::close(release);
        return Failure(SerialOpenStatus::OpenFailed, error, path);
    }
    // Further opens fail for everyone but root (flock covers root) until Close clears it.
    m_exclusive = ioctl(fd, TIOCEXCL) == 0;
    m_fd = fd;
    tcflush(fd, TCIOFLUSH);
    if (!ApplyLineSettings(fd, settings.baud)) {
        const int error = errno;
        ::close(release);
        CloseLocked();
        return Failure(SerialOpenStatus::LineSettingsFailed, error, path);
    }
    if (settings.raiseModemLines) {
        int lines = TIOCM_DTR | TIOCM_RTS;
        ioctl(fd, TIOCMBIS, &lines);  // a pseudo-terminal has no modem lines: not an error
    }
    tcflush(fd, TCIOFLUSH);
    m_releaseFd = release;
    m_settings = settings;
    m_pseudoTerminal = IsPseudoTerminal(fd);
    // Writes are timed by the rate the port runs at: the one given, or, when none was, the
    // port's own, which it keeps.
    termios line{};
    const int lineBaud = tcgetattr(fd, &line) == 0 ? BaudFor(cfgetospeed(&line)) : 0;
    m_lineBaud = lineBaud > 0 ? lineBaud : std::max(settings.baud, 300);
    m_byteTime = std::chrono::nanoseconds(10'000'000'000LL / m_lineBaud);
    m_lineFreeAt = 0;
    m_lost = false;
    return {};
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
        if (m_exclusive) {
            ioctl(m_fd, TIOCNXCL);
        }
        ::close(m_fd);  // also drops the flock
        m_fd = -1;
    }
    m_exclusive = false;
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
        NoteAnswer();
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
    const long long baud = m_lineBaud;
    return static_cast<int>(std::min<long long>(
        2 * (static_cast<long long>(count) * 10 * 1000 / baud) + 1000, 24LL * 3600 * 1000));
}

// The wait for the bytes to leave belongs here, not before the reply time-out only: every
// caller (a command, a download, the flash writer's whole-buffer write) then gets a write that
// means "sent", a stuck line shows at the byte where it sticks, and kTransmitterBytes keeps it
// free for commands and gapless for byte-by-byte downloads.
SerialTransfer CSerialDevice::Write(const std::uint8_t* bytes, std::size_t count)
{
    std::lock_guard writer(m_writeMutex);
    std::shared_lock io(m_ioMutex);
    if (m_fd < 0) {
        return {};
    }
    if (m_lost) {
        return {0, true};
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(WriteTimeoutMs(count));
    SerialTransfer result = WriteLocked(bytes, count, deadline);
    if (result.count == count && !result.lost && WaitUntilSent(deadline) == Sent::Lost) {
        result.lost = true;
    }
    if (result.lost) {
        m_lost = true;
    }
    return result;
}

SerialTransfer CSerialDevice::WriteLocked(const std::uint8_t* bytes, std::size_t count,
                                          Clock::time_point deadline)
{
    SerialTransfer result;
    while (result.count < count) {
        const ssize_t n = ::write(m_fd, bytes + result.count, count - result.count);
        if (n > 0) {
            result.count += static_cast<std::size_t>(n);
            NoteHandedOver(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || !IsTransient(errno)) {
            result.lost = true;
            break;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            result.lost = true;  // the line takes nothing: the rest would follow after a gap
            break;
        }
        pollfd fds[2] = {{m_fd, POLLOUT, 0}, {m_releaseFd.load(), POLLIN, 0}};
        const int r = poll(fds, 2, static_cast<int>(left.count()));
        if (r < 0 && errno != EINTR) {
            result.lost = true;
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

void CSerialDevice::NoteHandedOver(std::size_t count)
{
    if (!m_pseudoTerminal) {
        return;
    }
    const Clock::time_point now = Clock::now();
    const Clock::time_point busyUntil{Clock::duration(m_lineFreeAt.load())};
    const Clock::time_point freeAt =
        std::max(busyUntil, now) +
        std::chrono::duration_cast<Clock::duration>(m_byteTime * static_cast<long long>(count));
    m_lineFreeAt = freeAt.time_since_epoch().count();
}

// A far side that answers before a line at the rate could have carried our bytes (rariro-sim
// without --baud, a scripted peer) has none: it is not held to one. One that keeps the rate
// answers after the modelled transmission anyway.
void CSerialDevice::NoteAnswer()
{
    if (!m_pseudoTerminal) {
        return;
    }
    const Clock::rep now = Clock::now().time_since_epoch().count();
    Clock::rep busyUntil = m_lineFreeAt.load();
    while (busyUntil > now && !m_lineFreeAt.compare_exchange_weak(busyUntil, now)) {
    }
}

CSerialDevice::Sent CSerialDevice::WaitUntilSent(Clock::time_point deadline) const
{
    const auto allowance = m_byteTime * static_cast<long long>(kTransmitterBytes);
    for (;;) {
        std::chrono::nanoseconds wait{0};
        const Clock::time_point now = Clock::now();
        if (m_pseudoTerminal) {
            const Clock::time_point freeAt{Clock::duration(m_lineFreeAt.load())};
            wait = std::chrono::duration_cast<std::chrono::nanoseconds>(freeAt - allowance - now);
        } else {
            int queued = 0;
            if (ioctl(m_fd, TIOCOUTQ, &queued) == 0 &&
                queued > static_cast<int>(kTransmitterBytes)) {
                wait = m_byteTime * (queued - static_cast<long long>(kTransmitterBytes));
            }
        }
        if (wait <= 0ns) {
            return Sent::Yes;
        }
        if (now >= deadline) {
            return Sent::Lost;
        }
        const Sent s = Pause(
            std::min(wait, std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now)));
        if (s != Sent::Yes) {
            return s;
        }
    }
}

CSerialDevice::Sent CSerialDevice::Pause(std::chrono::nanoseconds span) const
{
    pollfd fds[2] = {{m_fd, 0, 0}, {m_releaseFd.load(), POLLIN, 0}};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>((span - seconds).count())};
    if (ppoll(fds, 2, &timeout, nullptr) <= 0) {
        return Sent::Yes;  // the time passed (or a signal came): look again
    }
    if (fds[1].revents != 0) {
        return Sent::Released;
    }
    return (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ? Sent::Lost : Sent::Yes;
}

std::size_t CSerialDevice::UnsentBytes() const
{
    std::shared_lock io(m_ioMutex);
    if (m_fd < 0) {
        return 0;
    }
    if (!m_pseudoTerminal) {
        int queued = 0;
        return ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > 0 ? static_cast<std::size_t>(queued)
                                                                 : 0;
    }
    const Clock::time_point freeAt{Clock::duration(m_lineFreeAt.load())};
    const auto left = freeAt - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    return static_cast<std::size_t>((left + m_byteTime - 1ns) / m_byteTime);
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
        m_lineFreeAt = Clock::now().time_since_epoch().count();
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
