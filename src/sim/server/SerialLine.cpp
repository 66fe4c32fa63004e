/*
 * Provides the descriptors a server talks over: a new pseudo-terminal, reachable through a
 * symbolic link, or a serial device that already exists. Both are put into raw mode by the same
 * helper and end up non-blocking on the server's side, as a poll loop needs. Failures come back as
 * false or an invalid descriptor, with the reason in an error string. The link's target can be the
 * device path that opening the pair finds out, so the pair comes first.
 */
#include "server/SerialLine.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace Sim {
namespace {

// Reads errno, so it has to be called straight after the failing call, before another one
// overwrites it.
std::string Reason(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// B0 marks a rate without an entry here; IsSupportedBaud() tests for it, so a rate added to this
// table is accepted there too.
speed_t SpeedOf(int baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return B0;
    }
}

// A baud of 0 keeps the present speed, as for a pseudo-terminal. cfmakeraw() leaves the stop bits
// and hardware flow control as they were, so those are cleared separately; CLOCAL makes the line
// ignore the modem control signals.
bool MakeRaw(int fd, int baud)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        return false;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (baud > 0) {
        cfsetispeed(&tio, SpeedOf(baud));
        cfsetospeed(&tio, SpeedOf(baud));
    }
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool SetNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

std::string LinkTarget(const std::string& path)
{
    char buffer[PATH_MAX]{};
    ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    return n >= 0 ? std::string(buffer, size_t(n)) : std::string();
}

// Keeps the slash: /dev/pts/7 gives /dev/pts/, and a name without a slash gives an empty string.
std::string Directory(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

CUniqueFd& CUniqueFd::operator=(CUniqueFd&& other) noexcept
{
    if (this != &other) {
        Reset(other.Release());
    }
    return *this;
}

int CUniqueFd::Release()
{
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

void CUniqueFd::Reset(int fd)
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}

bool CPtyPair::Open(std::string& error)
{
    int master = -1;
    int device = -1;
    if (openpty(&master, &device, nullptr, nullptr, nullptr) != 0) {
        error = Reason("cannot create a pseudo-terminal");
        return false;
    }
    m_master.Reset(master);
    m_device.Reset(device);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(device, F_SETFD, FD_CLOEXEC);
    char name[PATH_MAX]{};
    if (ttyname_r(device, name, sizeof name) != 0) {
        error = Reason("cannot name the pseudo-terminal");
        return false;
    }
    m_devicePath = name;
    // Raw both ways: no echo of the replies back to us, no line editing, no CR/LF changes.
    if (!MakeRaw(device, 0) || !SetNonBlocking(master)) {
        error = Reason("cannot set up the pseudo-terminal");
        return false;
    }
    // Without the watch the line still serves; only a killed client's exclusive mode stays.
    m_closeWatch.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (m_closeWatch.Valid() &&
        inotify_add_watch(m_closeWatch.Get(), name, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        m_closeWatch.Reset();
    }
    return true;
}

void CPtyPair::ForgetClosedClient()
{
    alignas(inotify_event) char events[4096];
    // Reads until the queue is empty; events left in it would keep the watch readable and make
    // poll() return at once.
    while (::read(m_closeWatch.Get(), events, sizeof events) > 0) {
    }
    // Our own clients also hold an flock while connected, which this leaves in place.
    ::ioctl(m_device.Get(), TIOCNXCL);
}

bool CDeviceLink::Create(const std::string& path, const std::string& target, std::string& error)
{
    const std::string cannot = "cannot create the link " + path + ": ";
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = cannot + "it exists and is not a symbolic link";
            return false;
        }
        const std::string old = LinkTarget(path);
        const bool dangling = ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
        // A link to /dev/pts/7 whose terminal is gone is replaced when target is /dev/pts/9, as
        // both lie in /dev/pts/; a live link, or one into another directory, stops the creation.
        if (!dangling || Directory(old) != Directory(target)) {
            error = cannot + "it exists (-> " + old + "); remove it or give another path";
            return false;
        }
        ::unlink(path.c_str());
    }
    // symlink() never replaces: a server that took the path meanwhile keeps it.
    if (::symlink(target.c_str(), path.c_str()) != 0) {
        error = Reason("cannot create the link " + path);
        return false;
    }
    // Set on success only, so a Remove() after a failed first Create() leaves the other owner's
    // link alone.
    m_path = path;
    m_target = target;
    return true;
}

void CDeviceLink::Remove()
{
    if (m_path.empty()) {
        return;
    }
    if (LinkTarget(m_path) == m_target) {
        ::unlink(m_path.c_str());
    }
    m_path.clear();
}

bool IsSupportedBaud(int baud)
{
    return SpeedOf(baud) != B0;
}

CUniqueFd OpenSerialDevice(const std::string& path, int baud, std::string& error)
{
    // O_NONBLOCK keeps the open from waiting for a carrier and stays set for the reads; O_NOCTTY
    // keeps the device from becoming the controlling terminal.
    CUniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        error = Reason("cannot open " + path);
        return {};
    }
    if (!MakeRaw(fd.Get(), baud)) {
        error = Reason("cannot configure " + path);
        return {};
    }
    // Drops bytes that were received or queued under the earlier settings.
    tcflush(fd.Get(), TCIOFLUSH);
    return fd;
}

// FIONREAD on the device side counts what waits in the client's input queue; an error counts as 0,
// so a caller waiting for the queue to empty does not hang on it.
int CPtyPair::UnreadByClient() const
{
    int waiting = 0;
    return m_device.Valid() && ::ioctl(m_device.Get(), FIONREAD, &waiting) == 0 ? waiting : 0;
}

}  // namespace Sim
