/*
 * Talks to a serial device through a raw, non-blocking descriptor, with poll doing the waiting.
 * Write pushes a whole string out; ReadReply collects input in m_pending and cuts one reply at a
 * time from its front, so a reply arriving in pieces or together with the next is still split
 * correctly. Ask chains the two. ReadBytes and WaitHangUp read the descriptor directly and do not
 * look at m_pending. Check IsOpen first, since a failed open leaves m_fd at -1.
 */
#include "TermiosClient.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace SimTest {
namespace {

using TClock = std::chrono::steady_clock;

int RemainingMs(TClock::time_point deadline)
{
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? int(left) : 0;
}

}  // namespace

CTermiosClient::CTermiosClient(const std::string& path, int baud)
{
    // O_NOCTTY keeps the device from becoming the controlling terminal; O_NONBLOCK makes read and
    // write return at once, so the time-outs rest on poll alone.
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        return;
    }
    termios tio{};
    tcgetattr(m_fd, &tio);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // A rate other than 9600 or 115200 falls back to 57600.
    speed_t speed = baud == 9600 ? B9600 : baud == 115200 ? B115200 : B57600;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tcsetattr(m_fd, TCSANOW, &tio);
}

CTermiosClient::~CTermiosClient()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool CTermiosClient::Write(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        pollfd out{m_fd, POLLOUT, 0};
        // The one-second limit applies to each stall, not to the whole string.
        if (::poll(&out, 1, 1000) <= 0) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> CTermiosClient::ReadReply(int timeoutMs)
{
    TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t hash = m_pending.find('#');
        // Waits for both characters after the '#'. With "$OK#9a+" pending, hash is 3, six
        // characters are returned and "+" stays for the next call.
        if (hash != std::string::npos && m_pending.size() >= hash + 3) {
            std::string reply = m_pending.substr(0, hash + 3);
            m_pending.erase(0, hash + 3);
            return reply;
        }
        pollfd in{m_fd, POLLIN, 0};
        if (::poll(&in, 1, RemainingMs(deadline)) <= 0 || !(in.revents & POLLIN)) {
            return std::nullopt;
        }
        char buffer[512];
        ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) {
            return std::nullopt;
        }
        m_pending.append(buffer, size_t(n));
    }
}

std::optional<std::string> CTermiosClient::Ask(const std::string& bytes, int timeoutMs)
{
    if (!Write(bytes)) {
        return std::nullopt;
    }
    return ReadReply(timeoutMs);
}

std::string CTermiosClient::ReadBytes(size_t count, int timeoutMs)
{
    TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    std::string bytes;
    while (bytes.size() < count) {
        pollfd in{m_fd, POLLIN, 0};
        if (::poll(&in, 1, RemainingMs(deadline)) <= 0 || !(in.revents & POLLIN)) {
            break;
        }
        char buffer[64];
        // Asks for no more than is still wanted, so surplus input stays queued for the next read.
        ssize_t n = ::read(m_fd, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n <= 0) {
            break;
        }
        bytes.append(buffer, size_t(n));
    }
    return bytes;
}

bool CTermiosClient::WaitHangUp(int timeoutMs)
{
    TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    while (RemainingMs(deadline) > 0) {
        pollfd in{m_fd, POLLIN, 0};
        if (::poll(&in, 1, RemainingMs(deadline)) <= 0) {
            return false;
        }
        // poll reports these two flags even though only POLLIN is requested.
        if (in.revents & (POLLHUP | POLLERR)) {
            return true;
        }
        char buffer[64];
        if (::read(m_fd, buffer, sizeof buffer) < 0) {
            return true;
        }
    }
    return false;
}

}  // namespace SimTest
